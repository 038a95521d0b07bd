#pragma once
// The codes of the findings kesp-db reports (lint, the server, the file
// errors), each with a short explanation, a plan that shows it and its
// repair, for lint --explain and kesp-db.1.

#include <string>
#include <vector>

struct FindingCode {
    const char* code;
    const char* explanation;  // one line, as kesp-db.1 lists it
    const char* example;      // a small plan that shows it, "" where none does
    const char* fix;          // how to mend it
};

extern const std::vector<FindingCode> finding_codes;

// The codes as a rule's choices ("missing-token|token-too-long|..."), which
// the shell completion offers after lint --explain.
extern const char finding_code_choices[];

// The index of `code` in finding_codes, or -1.
int finding_code_index(const std::string& code);
