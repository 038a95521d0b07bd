// Filing many routes into databases of every shape gives exactly what the
// literal rule gives: cut the old record out, move everything behind it down,
// lower the route entries behind it, append the new record.
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

#include "database/flight_plan.h"
#include "database/little_endian.h"
#include "database/route_record.h"
#include "database/route_store.h"
#include "output/process_output.h"
#include "support/fixtures.h"
#include "support/in_process.h"
#include "support/temp_dir.h"

namespace {

constexpr int n = primary_airport_count;

// A linear congruential generator: a fixed seed gives the same databases and filings on each run,
// and one extra draw shifts all the draws after it.
struct Random {
    std::uint32_t state;
    int below(int bound)
    {
        // Unsigned arithmetic wraps modulo 2^32. The low bits of such a generator repeat after a
        // few steps, so the lowest 8 are dropped before the remainder is taken. The result is 0 to
        // bound - 1, and bound must be above 0.
        state = state * 1664525u + 1013904223u;
        return static_cast<int>((state >> 8) % static_cast<std::uint32_t>(bound));
    }
};

// The literal rule, written out plainly.
struct Model {
    std::uint16_t index[n][n];
    EntryKind kind[n][n];
    std::vector<unsigned char> data;

    void load(const std::string& file)
    {
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                std::uint16_t stored = read_u16(reinterpret_cast<const unsigned char*>(file.data()) + 2 * (n * i + j));
                // A stored 1352 becomes 0, the first data byte. A stored 0, no route, wraps to
                // 64184, beyond the largest data length of 64183, so it cannot land on data.
                index[i][j] = i == j ? stored : static_cast<std::uint16_t>(stored - route_index_size);
            }
        // Unlike load_routes, this does not cut the data at 64183 bytes, so a test database has to
        // stay within that size.
        data.assign(file.begin() + route_index_size, file.end());
        classify_entries(index, data.data(), static_cast<std::uint16_t>(data.size()), kind);
    }

    // Length of the record that entry (a, b) points at, or -1 when the entry is at or past the end
    // of the data.
    long walk(int a, int b) const
    {
        std::uint16_t offset = index[a][b];
        return offset >= data.size() ? -1 : walk_record(data.data() + offset, data.size() - offset);
    }

    // false when the record does not fit.
    bool file(int a, int b, const std::string& record)
    {
        // Only an entry classed as a route can have its old record cut. For the other kinds the
        // length is 0 and the new record is just appended.
        long old_length = kind[a][b] == EntryKind::route ? walk(a, b) : 0;
        bool route = old_length > 0;
        if (!route)
            old_length = 0;
        // Tested before anything changes, so a refused filing leaves the model as it was. The old
        // record's bytes count as free.
        if (static_cast<long>(data.size()) - old_length + static_cast<long>(record.size()) > max_route_data)
            return false;
        std::uint16_t placed = static_cast<std::uint16_t>(data.size());
        if (route) {
            std::uint16_t old = index[a][b];
            std::size_t end = old + static_cast<std::size_t>(old_length);
            std::size_t tail = data.size() - end;
            data.erase(data.begin() + old, data.begin() + static_cast<long>(end));
            // With nothing behind the old record no entry moves. Otherwise each route entry above
            // `old` drops by the full length, even one pointing inside the cut record; an entry
            // equal to `old` stays.
            if (tail != 0)
                for (int i = 0; i < n; ++i)
                    for (int j = 0; j < n; ++j)
                        if (i != j && kind[i][j] == EntryKind::route && index[i][j] > old)
                            index[i][j] = static_cast<std::uint16_t>(index[i][j] - old_length);
            // The end of the data after the cut. With 62 bytes and an old record of 21 at 24, the
            // tail is 17 and the new record goes to 41.
            placed = static_cast<std::uint16_t>(old + tail);
        }
        data.insert(data.end(), record.begin(), record.end());
        // Both directions share one record. This comes after the lowering loop, which may have
        // changed either entry.
        index[a][b] = index[b][a] = placed;
        kind[a][b] = kind[b][a] = EntryKind::route;
        return true;
    }
};

std::string random_record(Random& random, int a, int b)
{
    std::vector<LegRow> legs(static_cast<std::size_t>(1 + random.below(3)));
    for (LegRow& leg : legs) {
        leg.name = random.below(2) ? "DIRECT" : "V" + std::to_string(random.below(100));
        // The draw of 0 to 5 is counted down to 0 inclusive, so a leg gets 1 to 6 nodes.
        for (int k = random.below(6); k >= 0; --k)
            leg.nodes.push_back({"N" + std::to_string(random.below(1000)), random.below(180)});
    }
    return route_record(PrimaryAirportTable[a], PrimaryAirportTable[b], legs);
}

// Records in random order with junk between some of them; each pair's entries
// point at a record's start, into a record, at no route, or past the data.
std::string random_database(Random& random, int fullness)
{
    std::string data;
    std::vector<std::size_t> starts;
    while (data.size() < static_cast<std::size_t>(fullness)) {
        if (random.below(8) == 0)
            data += std::string(static_cast<std::size_t>(1 + random.below(5)), static_cast<char>(random.below(256)));
        // Taken after the junk, so it is the exact start of the record added next.
        starts.push_back(data.size());
        data += random_record(random, random.below(n), random.below(n));
    }
    if (random.below(4) == 0)
        data.resize(data.size() - static_cast<std::size_t>(random.below(10)));  // the last record cut short
    std::string file(route_index_size, '\0');
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            // Of 20 draws, 14 pick a record's start, so pairs often share one; 2 pick any offset
            // up to the end, 3 leave the zero entry, and 1 points 0 to 39 bytes past the data.
            int choice = random.below(20);
            std::uint32_t offset = 0;
            if (choice < 14)
                offset = starts[static_cast<std::size_t>(random.below(static_cast<int>(starts.size())))];
            else if (choice < 16)
                offset = static_cast<std::uint32_t>(random.below(static_cast<int>(data.size()) + 1));
            else if (choice < 19)
                continue;  // no route
            else
                offset = static_cast<std::uint32_t>(data.size() + static_cast<std::size_t>(random.below(40)));
            std::uint16_t stored = static_cast<std::uint16_t>(offset + route_index_size);
            unsigned char* entries = reinterpret_cast<unsigned char*>(&file[0]);
            write_u16(entries + 2 * (n * i + j), stored);
            // Now and then the two directions point at different places.
            write_u16(entries + 2 * (n * j + i), random.below(10) ? stored : static_cast<std::uint16_t>(stored + 7));
        }
    return file + data;
}

class RouteStoreModelTest : public testing::Test {
protected:
    // Hands the pair and record to store_record through the globals it works from. Returns -1 when
    // the filing went through, or the status the run ended with.
    int file(int a, int b, const std::string& record)
    {
        std::strcpy(flight_plan.origin_id, PrimaryAirportTable[a]);
        std::strcpy(flight_plan.destination_id, PrimaryAirportTable[b]);
        flight_plan.origin = a;
        flight_plan.destination = b;
        std::memcpy(record_buffer, record.data(), record.size());
        record_length = static_cast<int>(record.size());
        return status_of(catching_platform(), [] { store_record(0); });
    }

    void expect_same(const Model& model, const std::string& why)
    {
        settle_routes();
        // A failed ASSERT leaves only this helper, so the test goes on with the next filing.
        ASSERT_EQ(std::string(route_store.data, route_store.data + route_store.data_length),
                  std::string(model.data.begin(), model.data.end()))
            << why;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                ASSERT_EQ(route_store.index[i][j], model.index[i][j]) << why << " entry " << i << "," << j;
                ASSERT_EQ(route_store.kind[i][j], model.kind[i][j]) << why << " entry " << i << "," << j;
            }
    }

    TempDir folder;
};

TEST_F(RouteStoreModelTest, FilingGivesTheBytesOfTheLiteralCutAndMove)
{
    Random random{7};
    for (int database = 0; database < 300; ++database) {
        std::string why = "database " + std::to_string(database);
        // One database in four starts at 63000 bytes or a little more, close enough to the 64183
        // limit for filings to be refused. The others start near 200 to 3200 bytes.
        std::string bytes = random_database(random, random.below(4) == 0 ? 63000 : 200 + random.below(3000));
        write_file(folder.file("ROUTES.BIN"), bytes);
        {
            WorkingFolder inside(folder.path());
            ASSERT_EQ(status_of(catching_platform(), [] { load_routes(""); }), -1) << why;
        }
        Model model;
        model.load(bytes);
        for (int filing = 0; filing < 80; ++filing) {
            int a = random.below(n);
            // The step from a is 1 to 25, so b never equals a: from 25, a draw of 0 gives 0 and a
            // draw of 24 gives 24.
            int b = (a + 1 + random.below(n - 1)) % n;
            std::string record = random_record(random, a, b);
            bool fits = model.file(a, b, record);
            ASSERT_EQ(file(a, b, record), fits ? -1 : 1) << why << " filing " << filing;
            // The refused filing ended the run, so no more follow. The comparison after the loop
            // then shows that it changed nothing in the store.
            if (!fits)
                break;
            // A report in the middle of a plan reads the store as it stands.
            if (random.below(10) == 0)
                expect_same(model, why + " filing " + std::to_string(filing));
        }
        expect_same(model, why + " at the end");
        reset_output();
    }
}

} // namespace
