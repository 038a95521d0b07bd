#pragma once
// A problem found in the input, described once where it is found: a stable
// kind, a severity, kesp's own message text, and its place in the plan. The
// code that finds it hands it to the sink in use; kesp's sink prints it as
// kesp always has (and ends the run on an error), kesp-db lint's keeps it.

#include <cstdint>
#include <string>
#include <vector>

enum class Severity { error, warning };

// A place in the plan's bytes: the physical line as an editor counts it
// (from 1), and a range of byte columns in it (from 0, end excluded).
struct PlanSpan {
    std::uint64_t line;  // 0: no place in a plan (the command line, a data file)
    std::uint32_t first_column;
    std::uint32_t end_column;
};

// One replacement in the plan's bytes.
struct TextEdit {
    PlanSpan span;
    std::string replacement;
};

// A repair of a finding; `safe` when it keeps what kesp files.
struct Fix {
    std::string title;
    bool safe;
    std::vector<TextEdit> edits;
};

struct Finding {
    const char* code;       // stable kind, such as "unknown-node"
    Severity severity;
    std::string message;    // kesp's own text, without "kesp: " or the line number
    std::uint64_t kesp_line;  // the line number kesp prints (127-character pieces counted), 0: none
    PlanSpan span;
    std::vector<Fix> fixes;
};

// Where findings go. An error never returns to the code that found it: the
// sink ends the run (kesp) or throws to the caller that set it (lint).
struct FindingSink {
    void (*report)(const Finding& finding);
};

// The sink in use; starts as kesp's own, which prints and ends the run.
extern FindingSink finding_sink;

// Hands `finding` to the sink in use. An error does not return.
void report_finding(const Finding& finding);
