// kesp-db dump: every stored route as one plan file.
#include "companion/companion.h"
#include "database/node_database.h"
#include "database/primary_airports.h"
#include "database/route_store.h"
#include "platform/process_output.h"
#include "report/clearance_report.h"
#include "report/round_trip.h"

// Visits the pairs with i < j, so both directions of a pair are handled in one turn. A pair ends
// as a route or as a note that begins with ;, which keeps the whole output a plan that can be
// filed again. The first check that fails writes its note and goes on to the next pair.
int dump_command(const Words& words)
{
    if (!words.empty())
        usage_error("dump", "unexpected argument " + words[0]);
    load_nodes();
    load_routes();
    put_text(Stream::out, "; Every route of ROUTES.BIN, as kesp REPORT prints it\n");
    for (int i = 0; i < primary_airport_count; ++i)
        for (int j = i + 1; j < primary_airport_count; ++j) {
            const char* a = PrimaryAirportTable[i];
            const char* b = PrimaryAirportTable[j];
            long length = 0;
            if (route_store.kind[i][j] == EntryKind::no_route) {
                print_text(Stream::out, "\n; %s-%s: no route stored\n", a, b);
                continue;
            }
            if (stored_record(i, j, &length) == nullptr) {
                print_text(Stream::out, "\n; %s-%s: the route in ROUTES.BIN is damaged\n", a, b);
                continue;
            }
            // Reached only when stored_record() gave a record, so null is never passed on.
            RoundTripFault fault = round_trip_fault(stored_record(i, j, &length));
            if (!fault.text.empty()) {
                print_text(Stream::out, "\n; %s-%s: the stored route would not file back as it is (%s)\n", a, b,
                           fault.text.c_str());
                continue;
            }
            // Only the [i][j] route is printed; this note goes before it and the route still
            // follows.
            if (route_store.index[j][i] != route_store.index[i][j])
                print_text(Stream::out, "\n; %s-%s holds another route than %s-%s; filing this gives both this one\n", b,
                           a, a, b);
            print_route(i, j, 0);
        }
    return 0;
}
