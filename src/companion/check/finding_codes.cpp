/*
 * Holds the fixed text that explains the kinds of findings and serves it in two forms: the row for
 * one kind, and the codes of the kinds as one string of choices. The two have separate sources:
 * the explanations table is indexed by a kind's numeric value, while the string of choices is
 * built from finding_kinds. Both are settled while the program is compiled, so there is no set-up
 * call, no state that changes and nothing for a caller to free. A new kind therefore needs its own
 * row in the table, at the place its value gives, while the string of choices grows by itself.
 */
#include "companion/check/finding_codes.h"

#include <array>

namespace {

// Each kind's explanation, in the kinds' order (the compiler holds it to
// finding_kinds): a small plan that shows it (none where no plan does: a
// data file's, the server's), which a test lints, and its repair.
constexpr FindingExplanation explanations[] = {
    // kesp's errors on a plan
    {FindingKind::missing_token,
     "a line ends where kesp wants one more word (a name, a radial or an airway)",
     "ROUTE ABQ-PHX\n  DIRECT\n    ABQ\n",
     "write the missing word: here ABQ's radial, such as ABQ 252"},
    {FindingKind::token_too_long,
     "a word is longer than kesp allows there (a name, a radial or an airway)",
     "ROUTE ABQ-PHX\n  DIRECT\n    ABQ 2520\n",
     "shorten the word to what kesp takes: names of 1 to 6 characters, radials of 1 to 3 digits, airports of 1 to 3 letters"},
    {FindingKind::origin_not_primary,
     "the first airport of a ROUTE or REPORT pair is not a primary airport",
     "ROUTE ABX-PHX\n",
     "write a primary airport; lint names the closest, and --fix --unsafe-fixes writes the first"},
    {FindingKind::destination_not_primary,
     "the second airport of a ROUTE or REPORT pair is not a primary airport",
     "ROUTE ABQ-PHY\n",
     "write a primary airport; lint names the closest, and --fix --unsafe-fixes writes the first"},
    {FindingKind::unknown_node,
     "a node line names no node of NODES.BIN; a leg keyword here means a ROUTE line is missing",
     "ROUTE ABQ-PHX\n  DIRECT\n    ABQ 252\n    SDTY 246\n",
     "write the node as NODES.BIN names it (kesp-db nodes lists them); lint names the closest, in range of the nodes around it first, and --fix --unsafe-fixes writes the first. A DIRECT under node lines is read as a node: a ROUTE line is missing above it"},
    {FindingKind::too_many_nodes,
     "a route has more nodes than kesp can hold",
     "ROUTE ABQ-PHX\n  DIRECT\n    ABQ 252\n    (and 100 more node lines)\n",
     "split the route, or drop nodes: kesp holds 100 nodes a route"},
    {FindingKind::invalid_radial,
     "a radial is not a number; radials are 0 to 359",
     "ROUTE ABQ-PHX\n  DIRECT\n    ABQ 25X\n",
     "write the radial as a whole number from 0 to 359"},
    {FindingKind::radial_out_of_range,
     "a radial is above 359; radials are 0 to 359",
     "ROUTE ABQ-PHX\n  DIRECT\n    ABQ 400\n",
     "write the radial as a whole number from 0 to 359"},
    {FindingKind::expected_route_or_report,
     "a block does not start with ROUTE or REPORT (a misspelt keyword, or a missing ROUTE line)",
     "ROUT ABQ-PHX\n  DIRECT\n    ABQ 252\n",
     "spell the keyword ROUTE (lint offers it), or, where legs come first, insert the ROUTE line above them: ROUTE ABQ-PHX"},
    {FindingKind::same_airport,
     "a pair names one airport twice",
     "ROUTE ABQ-ABQ\n",
     "name two different airports"},
    {FindingKind::too_many_legs,
     "a route has more legs than kesp can hold",
     "ROUTE ABQ-PHX\n  AIRWAY V1\n    ABQ 252\n  (and 20 more legs)\n",
     "merge legs or split the route: kesp holds 20 legs a route"},
    {FindingKind::no_legs,
     "a ROUTE line has no DIRECT or AIRWAY leg under it (a misspelt leg keyword, often)",
     "ROUTE ABQ-PHX\n  DIRCT\n    ABQ 252\n",
     "spell the leg keyword DIRECT or AIRWAY (lint offers it), or insert the leg line above the node lines"},
    {FindingKind::leg_without_nodes,
     "a DIRECT or AIRWAY leg has no node lines under it",
     "ROUTE ABQ-PHX\n  DIRECT\n  AIRWAY V1\n    ABQ 252\n",
     "put the leg's node lines under it, or delete the leg line"},
    {FindingKind::unknown_airport,
     "a REPORT pair names an airport kesp does not know",
     "REPORT ABQ-PHY\n",
     "write an airport kesp knows; lint names the closest"},
    {FindingKind::no_route_stored,
     "a REPORT pair has no route in ROUTES.BIN; file it first",
     "REPORT ABQ-PHX\n(on a ROUTES.BIN without ABQ-PHX)\n",
     "file the route first: a ROUTE block above the REPORT line, or kesp-db suggest ABQ-PHX --file"},
    {FindingKind::damaged_route,
     "the route stored for a pair is damaged; file it again",
     "REPORT ABQ-PHX\n(on a ROUTES.BIN whose ABQ-PHX entry is damaged)\n",
     "file the route again (a ROUTE block, or kesp-db suggest ABQ-PHX --file --force); kesp-db check lists what is damaged"},
    {FindingKind::route_does_not_fit,
     "ROUTES.BIN cannot take the route: it would pass the largest size the file can address",
     "",
     "kesp-db compact drops the bytes no route uses; then file again"},
    {FindingKind::plan_cannot_open,
     "the plan file cannot be opened",
     "",
     "name a plan file that exists and can be read"},
    {FindingKind::plan_read_error,
     "the plan file failed while it was read; nothing after that point is checked",
     "",
     "read the plan from a working disk, or copy it first; lint checks what was read before the failure"},
    // kesp's warnings
    {FindingKind::out_of_vor_range,
     "a stretch between two nodes leaves their reception range; kesp files it with a warning",
     "ROUTE ABQ-PHX\n  DIRECT\n    ABQ 252\n    PHX 246\n",
     "put nodes between the two that are in range of both: kesp-db suggest ABQ-PHX --into PLAN puts an in-range chain in the plan, and lint --fix --unsafe-fixes bridges the stretch where a chain exists. Lint shows it in a block with errors too, where kesp warns of it once they are mended"},
    {FindingKind::replaced_damaged_route,
     "a damaged stored route is replaced by the one filed",
     "ROUTE ABQ-PHX\n  DIRECT\n    ABQ 252\n(on a ROUTES.BIN whose ABQ-PHX entry is damaged)\n",
     "none needed: the route filed replaces the damaged one; kesp-db check lists what else is damaged"},
    // what kesp passes over in silence, warned by lint
    {FindingKind::dash_before_radial,
     "a dash before a radial, which kesp skips; the fix removes it",
     "ROUTE ABQ-PHX\n  DIRECT\n    ABQ -252\n",
     "write a blank for the dash (a safe fix: --fix applies it); a negative radial is no radial"},
    {FindingKind::odd_radial,
     "an odd radial, which kesp files as the even one below it; the fix writes that one",
     "ROUTE ABQ-PHX\n  DIRECT\n    ABQ 253\n",
     "write the even radial kesp stores (a safe fix: --fix applies it)"},
    {FindingKind::ignored_words,
     "words after what a line needs, which kesp ignores; the fix removes them",
     "ROUTE ABQ-PHX VIA SDYT\n",
     "delete the words, or put them in a ; comment (a safe fix: --fix deletes them)"},
    {FindingKind::byte_order_mark,
     "a byte-order mark, which hides the first line from kesp; the fix removes it",
     "ROUTE ABQ-PHX\n(saved with a byte-order mark: the bytes EF BB BF before ROUTE)\n",
     "save the plan as UTF-8 without a byte-order mark (a safe fix: --fix removes it)"},
    {FindingKind::long_line,
     "a line longer than 126 characters, which kesp reads as two lines",
     "ROUTE ABQ-PHX ; (and a comment that runs past 126 characters)\n",
     "break the line: kesp reads a line in pieces of 127 bytes, so the rest of a long comment is read as a line of its own"},
    {FindingKind::filed_twice,
     "a pair filed twice in one plan: the later block replaces the earlier",
     "ROUTE ABQ-PHX\n  DIRECT\n    ABQ 252\nROUTE PHX-ABQ\n  DIRECT\n    PHX 72\n",
     "delete the block you do not want: the later one replaces the earlier in ROUTES.BIN"},
    {FindingKind::merge_conflict,
     "conflict markers that kesp-db merge or git left: keep ours or theirs (the two fixes), then file the plan",
     "<<<<<<< ours ABQ-PHX\nROUTE ABQ-PHX\n  DIRECT\n    ABQ 252\n=======\nROUTE ABQ-PHX\n  DIRECT\n    ABQ 250\n>>>>>>> theirs ABQ-PHX\n",
     "keep one side (the fixes keep ours or theirs and delete the other and the marker lines), then file the plan: kesp-db file PLAN"},
    // the database files
    {FindingKind::nodes_cannot_open,
     "NODES.BIN cannot be opened in the database folder (-C names it)",
     "",
     "run in the database folder, or name it with -C; kesp-db sample writes a synthetic one"},
    {FindingKind::nodes_read_error,
     "NODES.BIN failed while it was read",
     "",
     "copy NODES.BIN to a working disk and try again"},
    {FindingKind::too_many_nodes_in_file,
     "NODES.BIN holds more nodes than kesp can load (599)",
     "",
     "use a NODES.BIN of at most 599 nodes"},
    {FindingKind::replacement_unfinished,
     "a replacement of the data files that an interrupted run began cannot be finished; kesp-db check tells more",
     "",
     "kesp-db check says what was left; kesp-db restore puts back the files the backup kept"},
    {FindingKind::routes_cannot_lock,
     "ROUTES.BIN is locked by another run; wait for it and try again",
     "",
     "wait for the other run to end, then try again"},
    {FindingKind::routes_cannot_open,
     "ROUTES.BIN cannot be opened in the database folder (-C names it)",
     "",
     "run in the database folder, or name it with -C; kesp-db new writes an empty ROUTES.BIN"},
    {FindingKind::routes_read_error,
     "ROUTES.BIN failed while it was read",
     "",
     "copy ROUTES.BIN to a working disk and try again"},
    {FindingKind::routes_too_short,
     "ROUTES.BIN is shorter than its index: it is damaged (kesp-db new makes a fresh one)",
     "",
     "kesp-db restore puts back the last backup; kesp-db new writes an empty ROUTES.BIN"},
    {FindingKind::routes_write_error,
     "the new ROUTES.BIN could not be written; the old one is kept",
     "",
     "make room on the disk, or make the folder writable, and file again"},
    // the language server's own
    {FindingKind::too_large,
     "the server: the plan is larger than the most a plan may be, so it is not checked",
     "",
     "split the plan into files of at most 256 MiB"},
    {FindingKind::database,
     "the server: NODES.BIN or ROUTES.BIN beside the plan cannot be read; the message says why",
     "",
     "mend or restore the data files beside the plan (kesp-db check says what is wrong), or set the folder the editor names"},
    {FindingKind::no_database,
     "the server: no NODES.BIN and ROUTES.BIN beside the plan, so only its form is checked",
     "",
     "put the plan beside NODES.BIN and ROUTES.BIN, or name their folder in the editor's settings (kesp.database)"},
};
// finding_explanation finds a row by position alone and never compares the row's kind, so a row
// missing or out of place would give a reader the text of another finding. For example,
// token_too_long is the second row, so its value has to be 1; a kind put in between two others
// needs its row at the same place here. Checking this at compile time makes such a slip stop the
// build.
static_assert(in_kind_order(explanations), "explanations: one a FindingKind, in its order");

// The codes joined by '|', made from the table when the program is built.
constexpr std::size_t choices_size()
{
    // The length has to be a constant because it is the size of the std::array that joined_codes
    // fills. Each code counts for its letters and one byte more: codes "ab" and "cde" would give 3
    // + 4 = 7, which is the six characters of "ab|cde" and the NUL that ends them.
    std::size_t size = 0;
    // Walks the same table as joined_codes, so that the size and the text cannot drift apart when
    // a code is added, dropped or renamed. The string_view measures each code up to its NUL, so a
    // code must be a NUL-terminated string and not null.
    for (const FindingKindEntry& entry : finding_kinds)
        size += std::string_view(entry.code).size() + 1;  // its '|', or the last one's NUL
    return size;
}

// Fills an array of exactly the size choices_size worked out, by a second walk over the same
// entries. The two functions must agree on one separator between codes and one NUL at the end: a
// change to the separator's length here needs the same change there. Because the result is made
// during compilation, a write past the end of the array would be a compile error and not a silent
// overrun.
constexpr std::array<char, choices_size()> joined_codes()
{
    // The braces set every byte to zero, and the string's end depends on it: the loop below writes
    // no NUL of its own, so the last byte stays the zero put here.
    std::array<char, choices_size()> text{};
    std::size_t at = 0;
    // The order of finding_kinds becomes the order of the choices, with no sorting and no check
    // for a code that comes twice.
    for (const FindingKindEntry& entry : finding_kinds) {
        // The position is 0 only before the first code, so the bar goes between codes and never in
        // front of the first or after the last. With "ab" and "cde", "ab" fills places 0 and 1,
        // the bar takes 2, "cde" fills 3 to 5, and place 6 keeps its zero. This counts on the
        // first code not being empty.
        if (at > 0)
            text[at++] = '|';
        // Stops before the code's own NUL; if that were copied too, anyone reading the result as a
        // C string would see it end after the first code.
        for (const char* c = entry.code; *c != '\0'; ++c)
            text[at++] = *c;
    }
    // By now the position stands at the last byte of the array, the one left as the terminator.
    return text;
}

// A named constant and not a temporary, since finding_code_choices points into it: it has static
// storage, so the pointer holds for the whole run. Being constexpr, it also forces the join to be
// done by the compiler.
constexpr std::array<char, choices_size()> choices = joined_codes();

} // namespace

// The extern declaration in the header gives this name external linkage; a const pointer defined
// at namespace scope without it would be private to this file, and other files would fail to link.
// Its value is a constant address, so it is ready before any start-up code that might read it.
const char* const finding_code_choices = choices.data();

// Returns a reference into the constant table, so the result stays valid for the whole run and
// nothing is copied. The example or fix text is handed over as the table has it, so a caller must
// be ready for an empty example, as for plan_cannot_open.
const FindingExplanation& finding_explanation(FindingKind kind)
{
    // A plain index with no search and no range check: the kind must be one of those the table
    // covers. The assertion on the table is what makes the row found here the right one.
    return explanations[static_cast<std::size_t>(kind)];
}
