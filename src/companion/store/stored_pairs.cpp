/*
 * Copies what the settled route store holds into one self-contained record for each pair, so the
 * result outlives the store's own buffers. view_of tries the outcomes in order: no route, a record
 * that cannot be walked, one that would not file back, and last a full report. The first that
 * applies settles the state and the text.
 */
#include "companion/store/stored_pairs.h"

#include "companion/safe_text.h"
#include "database/primary_airports.h"
#include "database/route_record.h"
#include "database/route_store.h"
#include "report/clearance_report.h"
#include "report/round_trip.h"

namespace {

// A comment line of its own about the pair a-b, with a blank line before it.
std::string comment(int a, int b, const std::string& after)
{
    return std::string("\n; ") + PrimaryAirportTable[a] + "-" + PrimaryAirportTable[b] + after + "\n";
}

PairView view_of(int i, int j)
{
    const RouteStore& routes = settled_routes();
    // Starts as no_route with place -1, so a damaged pair returns with an empty record and no
    // place.
    PairView view = {i, j, PairState::no_route, "", "", -1};
    if (routes.kind[i][j] == EntryKind::no_route) {
        view.text = comment(i, j, ": no route stored");
        return view;
    }
    long length = 0;
    const unsigned char* record = stored_record(i, j, &length);
    if (record == nullptr) {
        view.state = PairState::damaged;
        view.text = comment(i, j, ": the route in ROUTES.BIN is damaged");
        return view;
    }
    // Bytes and place are set before the round-trip test, so an unfileable pair carries them too.
    view.record.assign(reinterpret_cast<const char*>(record), static_cast<std::size_t>(length));
    view.place = routes.index[i][j] + route_index_size;
    RoundTripFault fault = round_trip_fault(record);
    if (!fault.text.empty()) {
        view.state = PairState::unfileable;
        view.text = comment(i, j, ": the stored route would not file back as it is (" + printable(fault.text) + ")");
        return view;
    }
    view.state = PairState::route;
    if (routes.index[j][i] != routes.index[i][j])
        view.text = comment(j, i,
                            std::string(" holds another route than ") + PrimaryAirportTable[i] + "-" +
                                PrimaryAirportTable[j] + "; filing this gives both this one");
    std::size_t size = 0;
    const char* report = format_report(record, i, j, &size);
    view.text.append(report, size);
    return view;
}

} // namespace

std::vector<PairView> stored_pairs()
{
    std::vector<PairView> pairs;
    // Starting j at i + 1 keeps a below b and takes each pair once: 26 airports give 26 * 25 / 2 =
    // 325.
    for (int i = 0; i < primary_airport_count; ++i)
        for (int j = i + 1; j < primary_airport_count; ++j)
            pairs.push_back(view_of(i, j));
    return pairs;
}
