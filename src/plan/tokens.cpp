/*
 * Splits a plan line into keywords and tokens for a parser that walks it with a pointer. Each
 * successful step returns the next non-separator, ready for the following one, and nullptr means
 * no match or a bad token.
 */
#include "plan/tokens.h"

#include <cstring>

#include "diagnostics/run_scope.h"
#include "plan/plan_reader.h"
#include "diagnostics/finding.h"
#include "platform/platform.h"

bool starts_with(const char* text, const char* prefix)
{
    for (; *prefix != '\0'; ++prefix, ++text)
        if (*text != *prefix)
            return false;
    return true;
}

const char* match_keyword(const char* keyword, const char* line)
{
    // The NUL of a line shorter than the keyword is a mismatch, so the loop stops there.
    for (; *keyword != '\0'; ++keyword, ++line)
        if (*line != *keyword)
            return nullptr;
    return skip_separators(line);
}

namespace {

// Apart from get_token, so that the common path carries none of its weight.
[[gnu::noinline, gnu::cold]] void report_bad_token(const char* start, int max, const char* what)
{
    // The place: the token that is too long, or where one is missing.
    const char* end = start;
    while (*end != '\0' && !is_separator(*end))
        ++end;
    report_error(*start == '\0' ? FindingKind::missing_token : FindingKind::token_too_long,
                 format_message("expected 1- to %d-character %s", max, what), plan_reader.line_number,
                 plan_span(start, end), std::string(start, end), plan_reader.errors_skip_line);
    if (!plan_reader.errors_skip_line)
        end_run(1);
}

} // namespace

const char* get_token(const char* p, int max, char* buffer, const char* what)
{
    int i = 0;
    p = skip_separators(p);
    const char* start = p;
    while (*p != '\0' && !is_separator(*p)) {
        // Another character after `max` means the token is too long: with max 5, "ABCDE" passes
        // and "ABCDEF" gets here at F. Zeroing i sends it down the same path as a missing token.
        if (i == max) {
            i = 0;
            break;
        }
        buffer[i++] = *p++;
    }
    if (i == 0) {
        report_bad_token(start, max, what);
        // An overlong token has left characters without a NUL in the buffer.
        buffer[0] = '\0';
        return nullptr;
    }
    buffer[i] = '\0';
    return skip_separators(p);
}
