#pragma once
// What each kind of finding kesp-db reports (lint, the server, the file
// errors) means, for lint --explain and kesp-db.1: a short explanation, a
// plan that shows it and its repair, keyed by the kinds of
// diagnostics/finding_kinds.h.

#include "diagnostics/finding_kinds.h"

struct FindingExplanation {
    FindingKind kind;
    const char* explanation;  // one line, as kesp-db.1 lists it
    const char* example;      // a small plan that shows it, "" where none does
    const char* fix;          // how to mend it
};

// The explanation of `kind`.
const FindingExplanation& finding_explanation(FindingKind kind);

// The codes as a rule's choices ("missing-token|token-too-long|..."), in the
// kinds' order, which the shell completion offers after lint --explain.
extern const char* const finding_code_choices;
