#pragma once
// A problem found in the input, described once where it is found: a stable
// kind, a severity, kesp's own message text, and its place in the plan. The
// code that finds it hands it to the sink in use, which sits here beside the
// end of the run: kesp's own sink prints it as kesp always has (and ends the
// run on an error); kesp-db lint's keeps it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/finding_kinds.h"
#include "output/process_output.h"

// A place in the plan's bytes: the physical line as an editor counts it
// (from 1; lines end at line feeds), and a range of byte columns in it (from
// 0, end excluded).
struct PlanSpan {
    std::uint64_t line;  // 0: no place in a plan (the command line, a data file)
    std::uint32_t first_column;
    std::uint32_t end_column;
};

// One replacement in the plan's bytes: from the span's first column on its
// line to its end column on `end_line`, which is the span's own line when 0
// (an edit that takes whole lines ends at column 0 of the line after them).
struct TextEdit {
    PlanSpan span;
    std::string replacement;
    std::uint64_t end_line = 0;
};

// A repair of a finding, and how sure it is (at most what its kind's row says).
struct Fix {
    std::string title;
    Applicability applicability;
    std::vector<TextEdit> edits;
};

// What lint adds to a finding to name its likely cause or its repair: at
// another place of the plan, or (line 0) at the finding itself, such as the
// closest names of an unknown one.
struct FindingNote {
    PlanSpan span;
    std::string message;
};

struct Finding {
    FindingKind kind;         // its code, such as FindingKind::unknown_node, is finding_code(kind)
    Severity severity;
    std::string message;      // kesp's own text, without "kesp: ", the line number or a line end
    std::uint64_t kesp_line;  // the line number kesp prints (127-character pieces counted), 0: none
    PlanSpan span;            // the token at fault, or the whole line where there is none
    std::string token;        // the token at fault as kesp read it (upper-cased), if any
    std::vector<Fix> fixes;
    std::vector<FindingNote> notes;  // lint's own, kesp says none of them
    int status;               // an error: the status kesp ends with
    bool printed_as_is;       // a data file's own text: no "kesp: " prefix
    bool kesp_silent;         // found for lint only: kesp files the plan as it is and says nothing
    bool line_skippable;      // an error that costs only its line: lint goes on with the next one
    // Where kesp's words start in `message` when lint's message names the
    // likely cause first: "CAUSE (kesp: WORDS)"; 0: the message is kesp's alone.
    std::uint32_t kesp_words_at = 0;
};

// Where findings go.
struct FindingSink {
    // Takes a finding. For an error, kesp's sink ends the run; a sink that
    // returns lets the code that found it go on as if the line were not there
    // (only where line_skippable), or else throws to whoever installed it.
    void (*report)(Finding& finding);  // may take what it keeps from `finding`
    // Whether findings for lint only (kesp_silent) are wanted at all.
    bool wants_lint_findings;
    // Whether their fixes are wanted (lint's JSON, --fix, editors); plain
    // text shows none, and a long plan may give a million findings.
    bool wants_fixes;
    // The record a warning is made in, the sink's own so that it need not
    // copy it; nullptr: one of the reporter's.
    Finding* (*next_record)();
};

// The sink in use; starts as kesp's own.
extern FindingSink finding_sink;

// kesp's sink: prints exactly what kesp prints, ends the run on an error.
FindingSink kesp_finding_sink();

// The text of one finding, formatted by the code that found it.
using Message = std::string;

// printf-style formatting of a Message; user text goes in as an argument, never as the format.
Message format_message(const char* format, ...) __attribute__((format(KESP_PRINTF_FORMAT, 1, 2)));

// Hands a finding to the sink. Returns only under a sink that lets the caller go on.
void report_finding(Finding& finding);

// An error in the input: kesp prints "kesp: line N: message" (or "kesp:
// message" when `kesp_line` is 0) and ends with status 1.
void report_error(FindingKind kind, const Message& message, std::uint64_t kesp_line, PlanSpan span = {},
                  const std::string& token = "", bool line_skippable = false);

// A warning kesp prints as "kesp warning: message".
// The finding handed to the sink is only lent: a sink copies what it keeps.
void report_warning(FindingKind kind, std::string_view message, std::uint64_t kesp_line, PlanSpan span,
                    std::string_view token = {});

// A warning for lint only; nothing is made unless the sink wants it.
void report_lint_warning(FindingKind kind, std::string_view message, std::uint64_t kesp_line, PlanSpan span,
                         std::string_view token = {}, std::vector<Fix>&& fixes = {});

// An error that ends every run: kesp prints "kesp: message" (with the line
// when not 0) and ends with status 1. Never returns.
[[noreturn]] void fatal(FindingKind kind, const Message& message, std::uint64_t kesp_line, PlanSpan span = {});

// A data file's fixed message: kesp prints `text` as it is, and a line end,
// and ends with `status`. Never returns.
[[noreturn]] void file_error(FindingKind kind, const char* text, int status);
