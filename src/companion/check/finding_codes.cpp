#include "companion/check/finding_codes.h"

// Kept beside the codes' sources by a test that greps them: a code added
// without its explanation fails it.
const std::vector<FindingCode> finding_codes = {
    // kesp's errors on a plan
    {"missing-token", "a line ends where kesp wants one more word (a name, a radial or an airway)"},
    {"token-too-long", "a word is longer than kesp allows there (a name, a radial or an airway)"},
    {"origin-not-primary", "the first airport of a ROUTE or REPORT pair is not a primary airport"},
    {"destination-not-primary", "the second airport of a ROUTE or REPORT pair is not a primary airport"},
    {"unknown-node", "a node line names no node of NODES.BIN; a leg keyword here means a ROUTE line is missing"},
    {"too-many-nodes", "a route has more nodes than kesp can hold"},
    {"invalid-radial", "a radial is not a number; radials are 0 to 359"},
    {"radial-out-of-range", "a radial is above 359; radials are 0 to 359"},
    {"expected-route-or-report", "a block does not start with ROUTE or REPORT (a misspelt keyword, or a missing ROUTE line)"},
    {"same-airport", "a pair names one airport twice"},
    {"too-many-legs", "a route has more legs than kesp can hold"},
    {"no-legs", "a ROUTE line has no DIRECT or AIRWAY leg under it (a misspelt leg keyword, often)"},
    {"leg-without-nodes", "a DIRECT or AIRWAY leg has no node lines under it"},
    {"unknown-airport", "a REPORT pair names an airport kesp does not know"},
    {"no-route-stored", "a REPORT pair has no route in ROUTES.BIN; file it first"},
    {"damaged-route", "the route stored for a pair is damaged; file it again"},
    {"route-does-not-fit", "ROUTES.BIN cannot take the route: it would pass the largest size the file can address"},
    {"plan-cannot-open", "the plan file cannot be opened"},
    {"plan-read-error", "the plan file failed while it was read; nothing after that point is checked"},
    // kesp's warnings
    {"out-of-vor-range", "a stretch between two nodes leaves their reception range; kesp files it with a warning"},
    {"replaced-damaged-route", "a damaged stored route is replaced by the one filed"},
    // what kesp passes over in silence, warned by lint
    {"dash-before-radial", "a dash before a radial, which kesp skips; the fix removes it"},
    {"odd-radial", "an odd radial, which kesp files as the even one below it; the fix writes that one"},
    {"ignored-words", "words after what a line needs, which kesp ignores; the fix removes them"},
    {"byte-order-mark", "a byte-order mark, which hides the first line from kesp; the fix removes it"},
    {"long-line", "a line longer than 126 characters, which kesp reads as two lines"},
    {"filed-twice", "a pair filed twice in one plan: the later block replaces the earlier"},
    {"merge-conflict", "conflict markers that kesp-db merge or git left: keep ours or theirs (the two fixes), then file the plan"},
    // the database files
    {"nodes-cannot-open", "NODES.BIN cannot be opened in the database folder (-C names it)"},
    {"nodes-read-error", "NODES.BIN failed while it was read"},
    {"too-many-nodes-in-file", "NODES.BIN holds more nodes than kesp can load (599)"},
    {"replacement-unfinished", "a replacement of the data files that an interrupted run began cannot be finished; kesp-db check tells more"},
    {"routes-cannot-lock", "ROUTES.BIN is locked by another run; wait for it and try again"},
    {"routes-cannot-open", "ROUTES.BIN cannot be opened in the database folder (-C names it)"},
    {"routes-read-error", "ROUTES.BIN failed while it was read"},
    {"routes-too-short", "ROUTES.BIN is shorter than its index: it is damaged (kesp-db new makes a fresh one)"},
    {"routes-write-error", "the new ROUTES.BIN could not be written; the old one is kept"},
    // the language server's own
    {"too-large", "the server: the plan is larger than the most a plan may be, so it is not checked"},
    {"database", "the server: NODES.BIN or ROUTES.BIN beside the plan cannot be read; the message says why"},
    {"no-database", "the server: no NODES.BIN and ROUTES.BIN beside the plan, so only its form is checked"},
};

int finding_code_index(const std::string& code)
{
    for (std::size_t k = 0; k < finding_codes.size(); ++k)
        if (code == finding_codes[k].code)
            return static_cast<int>(k);
    return -1;
}
