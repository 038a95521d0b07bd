#include "diagnostics/finding.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>

#include "diagnostics/run_scope.h"
#include "platform/platform.h"

namespace {

// Errors after whose line kesp prints an empty one.
bool kesp_adds_empty_line(FindingKind kind)
{
    return kind == FindingKind::no_legs;
}

void print_for_kesp(Finding& finding)
{
    if (finding.kesp_silent)
        return;
    if (finding.severity == Severity::warning) {
        // One line, made in the output's own room: a long plan may give a hundred thousand.
        static const char prefix[] = "kesp warning: ";
        std::size_t size = finding.message.size();
        std::size_t line_size = sizeof prefix - 1 + size + 1;
        char* line = output_room(Stream::err, line_size);
        if (line == nullptr) {
            put_text(Stream::err, prefix);
            put_text(Stream::err, finding.message.data(), size);
            put_text(Stream::err, "\n", 1);
            return;
        }
        char* at = put_bytes(line, prefix, sizeof prefix - 1);
        at = put_short_bytes(at, finding.message.data(), size);
        *at = '\n';
        output_made(Stream::err, line_size);
        return;
    }
    if (finding.printed_as_is)
        print_text(Stream::err, "%s\n", finding.message.c_str());
    else if (finding.kesp_line != 0)
        print_text(Stream::err, "kesp: line %" PRIu64 ": %s\n", finding.kesp_line, finding.message.c_str());
    else
        print_text(Stream::err, "kesp: %s\n", finding.message.c_str());
    if (kesp_adds_empty_line(finding.kind))
        put_text(Stream::err, "\n", 1);
    end_run(finding.status);
}

// `text` into `to`: over what it holds where that is as long (a reused
// record's often is, and a short copy in place costs no call), else into
// the room it has already (clear and append: the cheapest copy).
[[gnu::always_inline]] inline void set_text(std::string& to, std::string_view text)
{
    std::size_t size = text.size();
    if (size == to.size() && size <= 64) {
        put_short_bytes(&to[0], text.data(), size);
        return;
    }
    to.clear();
    to.append(text.data(), size);
}

// Fills `finding` afresh; its texts are copied into the room they have
// already. Inlined where warnings are
// made, so that their arguments go straight into the record: copied on as a
// whole, an argument written in parts waits for those writes.
[[gnu::always_inline]] inline void describe(Finding& finding, FindingKind kind, Severity severity, std::string_view message,
              std::uint64_t kesp_line, PlanSpan span, std::string_view token)
{
    finding.kind = kind;
    finding.severity = severity;
    set_text(finding.message, message);
    finding.kesp_line = kesp_line;
    finding.span = span;
    set_text(finding.token, token);
    finding.fixes.clear();
    finding.notes.clear();
    finding.status = 1;
    finding.printed_as_is = false;
    finding.kesp_silent = false;
    finding.line_skippable = false;
    finding.kesp_words_at = 0;
}

Finding make_finding(FindingKind kind, Severity severity, const Message& message, std::uint64_t kesp_line,
                     PlanSpan span, const std::string& token)
{
    Finding finding;
    describe(finding, kind, severity, message, kesp_line, span, token);
    return finding;
}

} // namespace

FindingSink kesp_finding_sink()
{
    return {print_for_kesp, false, false, nullptr};
}

FindingSink finding_sink = kesp_finding_sink();

Message format_message(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    va_list measure;
    va_copy(measure, arguments);
    int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::vector<char> text(static_cast<std::size_t>(length > 0 ? length : 0) + 1);
    std::vsnprintf(text.data(), text.size(), format, arguments);
    va_end(arguments);
    return Message(text.data());
}

void report_finding(Finding& finding)
{
    finding_sink.report(finding);
}

void report_error(FindingKind kind, const Message& message, std::uint64_t kesp_line, PlanSpan span,
                  const std::string& token, bool line_skippable)
{
    Finding finding = make_finding(kind, Severity::error, message, kesp_line, span, token);
    finding.line_skippable = line_skippable;
    report_finding(finding);
}

namespace {

// Warnings are made in one reused record: a long plan may give a million,
// and its texts keep their room from one to the next.
[[gnu::always_inline]] inline Finding& reused_warning(FindingKind kind, std::string_view message, std::uint64_t kesp_line, PlanSpan span,
                        std::string_view token)
{
    static Finding own;
    Finding& warning = finding_sink.next_record != nullptr ? *finding_sink.next_record() : own;
    describe(warning, kind, Severity::warning, message, kesp_line, span, token);
    return warning;
}

} // namespace

void report_warning(FindingKind kind, std::string_view message, std::uint64_t kesp_line, PlanSpan span,
                    std::string_view token)
{
    report_finding(reused_warning(kind, message, kesp_line, span, token));
}

void report_lint_warning(FindingKind kind, std::string_view message, std::uint64_t kesp_line, PlanSpan span,
                         std::string_view token, std::vector<Fix>&& fixes)
{
    if (!finding_sink.wants_lint_findings)
        return;
    Finding& finding = reused_warning(kind, message, kesp_line, span, token);
    finding.kesp_silent = true;
    if (finding_sink.wants_fixes)
        finding.fixes = std::move(fixes);
    report_finding(finding);
}

void fatal(FindingKind kind, const Message& message, std::uint64_t kesp_line, PlanSpan span)
{
    report_error(kind, message, kesp_line, span);
    // A sink that returns from an error that cannot be skipped still ends here.
    end_run(1);
}

void file_error(FindingKind kind, const char* text, int status)
{
    Finding finding = make_finding(kind, Severity::error, text, 0, {}, "");
    finding.status = status;
    finding.printed_as_is = true;
    report_finding(finding);
    end_run(status);
}
