// Writes the corpus that compare_builds.sh runs two builds on: CASES folders
// under FOLDER, each with a folder `files` that holds a NODES.BIN and a
// ROUTES.BIN (whole, damaged, cut, empty, missing or under another case of
// name) and a plan.txt, and beside it a file `commands` that lists what to run
// in a copy of `files`, one command a line:
//
//   [then] [stdin=FILE] [stdout=full] PROGRAM ARGUMENT...
//
// with words quoted as bash quotes them. `then` runs in the folder the line
// above left, not a fresh copy of the case; stdin= feeds FILE of the folder
// (else nothing); stdout=full writes standard output to /dev/full. The same
// seed gives the same bytes.
//
// usage: make_corpus FOLDER CASES SEED

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "companion/store/sample_database.h"
#include "database/node_database.h"
#include "database/primary_airports.h"
#include "support/fixtures.h"
#include "support/random_plan.h"
#include "support/temp_dir.h"

namespace {

using Words = std::vector<std::string>;

int below(std::mt19937& random, int bound)
{
    return std::uniform_int_distribution<int>(0, bound - 1)(random);
}

bool chance(std::mt19937& random, int percent)
{
    return below(random, 100) < percent;
}

std::size_t position_in(std::mt19937& random, std::size_t size)
{
    return static_cast<std::size_t>(below(random, static_cast<int>(size) + 1));
}

template <typename T>
const T& one_of(std::mt19937& random, const std::vector<T>& choices)
{
    return choices[static_cast<std::size_t>(below(random, static_cast<int>(choices.size())))];
}

std::string lower_cased(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The node names of an undamaged NODES.BIN: the 5-byte field that starts each record.
Words node_names(const std::string& nodes)
{
    Words names;
    const auto size = static_cast<std::size_t>(node_record_size);
    for (std::size_t at = 0; at + size <= nodes.size(); at += size) {
        std::string name = nodes.substr(at, 5);
        name.resize(name.find('\0') == std::string::npos ? 5 : name.find('\0'));
        if (!name.empty())
            names.push_back(name);
    }
    if (names.empty())
        names.push_back("ABQ");
    return names;
}

std::string airport(std::mt19937& random)
{
    return PrimaryAirportTable[below(random, primary_airport_count)];
}

// A pair as a user may write it: either order, any case, now and then not a pair at all.
std::string valid_pair(std::mt19937& random)
{
    std::string pair = airport(random) + "-" + airport(random);
    return chance(random, 20) ? lower_cased(pair) : pair;
}

std::string odd_pair(std::mt19937& random)
{
    static const Words odd = {"ABQ", "ABQATL", "ABQ-", "-ATL", "-", "ABQ--ATL", "XXX-ABQ", "ABQ-XXX", "ABQ-ABQ",
                              "AB-ATL", "ABQQ-ATL", "abq-atl-sfo", "ABQ ATL", "", "ABQ-ATL\t", "\xC3\x84QB-ATL",
                              "ABQ_ATL", "ABQ,ATL", "ATL-ABQ-"};
    return one_of(random, odd);
}

// Bytes of a data file as a user may find it: whole, a few bytes flipped, cut
// short, grown, or empty. Missing is decided by the caller.
std::string damaged(std::mt19937& random, std::string bytes)
{
    int kind = below(random, 100);
    if (kind < 80 || bytes.empty())
        return bytes;
    if (kind < 88) {
        int flips = 1 + below(random, 4);
        for (int f = 0; f < flips; ++f) {
            std::size_t at = position_in(random, bytes.size() - 1);
            // Flips in the route index reach every kind of entry; elsewhere anywhere.
            if (chance(random, 50) && bytes.size() > 1352)
                at = static_cast<std::size_t>(below(random, 1352));
            bytes[at] = static_cast<char>(bytes[at] ^ (1 + below(random, 255)));
        }
        return bytes;
    }
    if (kind < 94) {
        bytes.resize(position_in(random, bytes.size() - 1));
        return bytes;
    }
    if (kind < 97) {
        int extra = 1 + below(random, 40);
        for (int e = 0; e < extra; ++e)
            bytes.push_back(static_cast<char>(below(random, 256)));
        return bytes;
    }
    return "";
}

// A ROUTES.BIN of a few routes filed from readable tables.
std::string few_routes(std::mt19937& random, const Words& names)
{
    std::vector<StoredRoute> routes;
    int count = below(random, 6);
    Words taken;
    for (int r = 0; r < count; ++r) {
        std::string from = airport(random);
        std::string to = airport(random);
        std::string key = from < to ? from + to : to + from;
        bool seen = false;
        for (const std::string& t : taken)
            seen = seen || t == key;
        if (from == to || seen)
            continue;
        taken.push_back(key);
        std::vector<LegRow> legs;
        int leg_count = 1 + below(random, 3);
        for (int l = 0; l < leg_count; ++l) {
            LegRow leg{chance(random, 40) ? "DIRECT" : "V" + std::to_string(1 + below(random, 99)), {}};
            int nodes = 1 + below(random, 4);
            for (int n = 0; n < nodes; ++n)
                leg.nodes.push_back({one_of(random, names), below(random, 180)});
            legs.push_back(leg);
        }
        routes.push_back({from, to, route_record(from, to, legs)});
    }
    return routes_bin(routes, static_cast<std::uint16_t>(chance(random, 10) ? below(random, 65536) : 0));
}

// A plan that kesp files without error: known airports and nodes, even radials.
std::string clean_plan(std::mt19937& random, const Words& names)
{
    std::string text;
    int blocks = 1 + below(random, 4);
    for (int b = 0; b < blocks; ++b) {
        std::string from = airport(random);
        std::string to = airport(random);
        while (to == from)
            to = airport(random);
        text += "ROUTE " + from + "-" + to + "\n";
        int legs = 1 + below(random, 3);
        for (int l = 0; l < legs; ++l) {
            // DIRECT alone only opens a route; later direct legs are AIRWAY DIRECT.
            if (chance(random, 40))
                text += l == 0 ? "  DIRECT\n" : "  AIRWAY DIRECT\n";
            else
                text += "  AIRWAY V" + std::to_string(1 + below(random, 99)) + "\n";
            int nodes = 1 + below(random, 4);
            for (int n = 0; n < nodes; ++n)
                text += "    " + one_of(random, names) + " " + std::to_string(2 * below(random, 180)) + "\n";
        }
        if (chance(random, 25))
            text += "REPORT " + (chance(random, 50) ? to + "-" + from : from + "-" + to) + "\n";
    }
    return text;
}

// Plans that are mostly not plans.
std::string odd_plan(std::mt19937& random, const Words& names)
{
    const Words odd = {"",
                       "\n",
                       "; only a comment\n",
                       "   \t  \n\n",
                       "ROUTE\n",
                       "ROUTE ABQ\n",
                       "ROUTE ABQ-ATL\n",
                       "ROUTE ABQ-ATL\nDIRECT\n",
                       "DIRECT\n  " + one_of(random, names) + " 90\n",
                       "REPORT\n",
                       "REPORT ABQ-ATL SFO-SEA\n",
                       "ROUTE ABQ-ATL\n  AIRWAY\n    ABQ 90\n",
                       "ROUTE ABQ-ATL\n  DIRECT\n    ABQ 90 100 110\n",
                       "ROUTE ABQ-ATL\n  DIRECT\n    ABQ\n",
                       "ROUTE ABQ-ATL\n  DIRECT\n    ABQ 359\n    ABQ 360\n",
                       "ROUTE ABQ-ATL\n  DIRECT\n    ABQ 00090\n",
                       "ROUTE ABQ-ATL\r\n  DIRECT\r\n    ABQ 90",
                       "\x1A",
                       "ROUTE ABQ-ATL\n\x1A  DIRECT\n    ABQ 90\n"};
    return one_of(random, odd);
}

std::string report_plan(std::mt19937& random, const Words& names)
{
    std::string text;
    int lines = 1 + below(random, 6);
    for (int l = 0; l < lines; ++l)
        text += "REPORT " + (chance(random, 80) ? valid_pair(random) : odd_pair(random)) + "\n";
    if (chance(random, 50))
        text = clean_plan(random, names) + text;
    return text;
}

// A line of `length` bytes: a comment, a node line padded with blanks, or words.
std::string long_line(std::mt19937& random, const Words& names, std::size_t length)
{
    std::string line;
    int kind = below(random, 3);
    if (kind == 0)
        line = ";";
    else if (kind == 1)
        line = "    " + one_of(random, names) + " 90";
    else
        line = "ROUTE ABQ-ATL";
    while (line.size() < length)
        line += kind == 0 ? 'c' : kind == 1 ? ' ' : 'W';
    return line;
}

std::string with_crlf(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// The plan's text after the changes a file picks up on its way: line ends,
// stray control bytes, long lines, bytes of other encodings.
std::string mutated(std::mt19937& random, std::string text, const Words& names)
{
    if (chance(random, 10))
        text += "REPORT " + (chance(random, 70) ? valid_pair(random) : odd_pair(random)) + "\n";
    if (chance(random, 8)) {
        static const std::size_t lengths[] = {127, 128, 129, 200, 254, 255, 256, 257, 300, 1000, 70000};
        std::size_t length = lengths[below(random, 11)];
        std::size_t at = text.find('\n', position_in(random, text.size()));
        at = at == std::string::npos ? text.size() : at + 1;
        text.insert(at, long_line(random, names, length) + "\n");
    }
    if (chance(random, 5))
        text = lower_cased(text);
    if (chance(random, 4)) {
        for (char& c : text)
            if (c == ' ' && chance(random, 50))
                c = '\t';
    }
    if (chance(random, 20))
        text = with_crlf(text);
    if (chance(random, 5))
        text.insert(position_in(random, text.size()), 1, '\x1A');
    if (chance(random, 5)) {
        std::size_t at = text.find('\n', position_in(random, text.size()));
        if (at != std::string::npos)
            text[at] = '\r';
        else
            text.insert(position_in(random, text.size()), 1, '\r');
    }
    if (chance(random, 5)) {
        int count = 1 + below(random, 3);
        for (int c = 0; c < count; ++c)
            text.insert(position_in(random, text.size()), 1, static_cast<char>(128 + below(random, 128)));
    }
    if (chance(random, 4))
        text.insert(position_in(random, text.size()), 1, '\0');
    if (chance(random, 5))
        text.insert(0, "\xEF\xBB\xBF");
    return text;
}

// Arguments kesp may be given by mistake.
Words odd_kesp_arguments(std::mt19937& random)
{
    const std::vector<Words> odd = {{},
                                    {""},
                                    {"missing.txt"},
                                    {"plan.txt", "extra"},
                                    {"plan.txt", "plan.txt"},
                                    {"REPORT"},
                                    {"report", "abq-atl"},
                                    {"Report", "ABQ-ATL", "ABQATL"},
                                    {"REPORTS", "ABQ-ATL"},
                                    {"--help"},
                                    {"-"},
                                    {"."},
                                    {"NODES.BIN"},
                                    {"ROUTES.BIN"},
                                    {"REPORT", "ABQ-ATL", "", "SFO-SEA"}};
    return one_of(random, odd);
}

// A word as bash reads it back: bare when it is plain, else in single quotes.
std::string quoted(const std::string& word)
{
    bool plain = !word.empty();
    for (char c : word) {
        bool safe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    std::string("-_./=+,:").find(c) != std::string::npos;
        plain = plain && safe;
    }
    if (plain)
        return word;
    std::string out = "'";
    for (char c : word)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string command_line(const Words& words)
{
    std::string line;
    for (const std::string& word : words)
        line += (line.empty() ? "" : " ") + quoted(word);
    return line + "\n";
}

Words joined(Words head, const Words& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Every front end on the case, and a few more chosen at random.
std::string case_commands(std::mt19937& random)
{
    std::vector<Words> commands = {{"kesp", "plan.txt"}};
    // What filing left, as the tools read it.
    Words pairs;
    int count = 1 + below(random, 4);
    for (int p = 0; p < count; ++p)
        pairs.push_back(valid_pair(random));
    if (chance(random, 30))
        commands.push_back({"then", "kesp-db", chance(random, 50) ? "check" : "dump"});
    if (chance(random, 20))
        commands.push_back(joined({"then", "kesp", "REPORT"}, pairs));
    if (chance(random, 10))
        commands.push_back({"then", "kesp", "plan.txt"});
    commands.push_back(joined({"kesp", "REPORT"}, pairs));
    commands.push_back({"kesp", "REPORT", valid_pair(random), odd_pair(random)});
    commands.push_back(joined({"kesp"}, odd_kesp_arguments(random)));
    if (chance(random, 5))
        commands.push_back({"stdout=full", "kesp", "REPORT", valid_pair(random)});
    commands.push_back({"kesp-db", "lint", "plan.txt"});
    commands.push_back({"kesp-db", "lint", "--format=json", "plan.txt"});
    commands.push_back({"kesp-db", "lint", "--fix", "plan.txt"});
    if (chance(random, 20))
        commands.push_back({"then", "kesp", "plan.txt"});
    commands.push_back({"stdin=plan.txt", "kesp-db", "fmt", "-"});
    commands.push_back({"kesp-db", "fmt", "--check", "plan.txt"});
    if (chance(random, 20))
        commands.push_back({"kesp-db", "fmt", "plan.txt"});
    commands.push_back({"kesp-db", "dump"});
    commands.push_back({"kesp-db", "check"});
    commands.push_back({"kesp-db", "map", "-o", "out.svg"});
    const std::vector<Words> extra = {{"kesp-db", "dump", "--json"},
                                      {"kesp-db", "check", "--json"},
                                      {"kesp-db", "check", "--errors-only"},
                                      {"stdin=plan.txt", "kesp-db", "lint", "-"},
                                      {"kesp-db", "map", "--plan", "plan.txt", "-o", "-"},
                                      {"kesp-db", "map", valid_pair(random), "-o", "out.svg"},
                                      {"kesp-db", "map", "--html", "-o", "out.html"},
                                      {"kesp-db", "nodes"},
                                      {"kesp-db", "compact"},
                                      {"kesp-db", "lint", "plan.txt", "missing.txt"},
                                      {"kesp-db", "fmt", "missing.txt"},
                                      {"kesp-db"},
                                      {"kesp-db", "lint"}};
    int extras = below(random, 3);
    for (int e = 0; e < extras; ++e)
        commands.push_back(one_of(random, extra));
    std::string text;
    for (const Words& command : commands)
        text += command_line(command);
    return text;
}

// The file name a data file goes by: mostly the upper-case name.
std::string data_name(std::mt19937& random, const std::string& upper)
{
    int kind = below(random, 100);
    if (kind < 85)
        return upper;
    if (kind < 95)
        return lower_cased(upper);
    std::string mixed = lower_cased(upper);
    mixed[0] = upper[0];
    return mixed;
}

void write_case(const std::string& case_folder, std::mt19937& random, const SampleDatabase& sample)
{
    const std::string folder = case_folder + "/files";
    std::filesystem::create_directories(folder);
    std::string nodes;
    std::string routes;
    int kind = below(random, 100);
    if (kind < 45) {
        nodes = sample.nodes;
        routes = sample.routes;
    } else if (kind < 75) {
        nodes = standard_nodes_bin();
        routes = full_routes_bin();
    } else if (kind < 88) {
        nodes = standard_nodes_bin();
        routes = few_routes(random, node_names(nodes));
    } else if (kind < 94) {
        nodes = standard_nodes_bin();
        routes = routes_bin({});
    } else {
        nodes = sample.nodes;
        routes = few_routes(random, node_names(standard_nodes_bin()));
    }
    Words names = node_names(nodes);

    // Each file on its own: kept, damaged, missing; now and then a second
    // file of the same name in another case beside it.
    const std::string* files[] = {&nodes, &routes};
    const char* upper_names[] = {"NODES.BIN", "ROUTES.BIN"};
    for (int f = 0; f < 2; ++f) {
        if (chance(random, 5))
            continue;
        std::string name = data_name(random, upper_names[f]);
        write_file(folder + "/" + name, damaged(random, *files[f]));
        if (chance(random, 3))
            write_file(folder + "/" + (name == upper_names[f] ? lower_cased(name) : std::string(upper_names[f])),
                       damaged(random, *files[f]));
    }

    std::string plan;
    int plan_kind = below(random, 100);
    if (plan_kind < 35)
        plan = random_plan(random, names);
    else if (plan_kind < 75)
        plan = clean_plan(random, names);
    else if (plan_kind < 87)
        plan = report_plan(random, names);
    else
        plan = odd_plan(random, names);
    write_file(folder + "/plan.txt", mutated(random, plan, names));
    write_file(case_folder + "/commands", case_commands(random));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_corpus FOLDER CASES SEED\n");
        return 2;
    }
    const std::string folder = argv[1];
    const long cases = std::strtol(argv[2], nullptr, 10);
    const unsigned long long seed = std::strtoull(argv[3], nullptr, 10);
    const SampleDatabase sample = make_sample_database();
    for (long c = 0; c < cases; ++c) {
        // A stream of its own for each case, so that case N is the same whatever CASES is.
        std::seed_seq seeds{static_cast<unsigned>(seed), static_cast<unsigned>(seed >> 32),
                            static_cast<unsigned>(c)};
        std::mt19937 random(seeds);
        char name[32];
        std::snprintf(name, sizeof name, "/case-%05ld", c);
        write_case(folder + name, random, sample);
    }
    return 0;
}
