#pragma once
// Every kind of finding kesp and kesp-db report, in one table: its stable
// code, its severity and how sure its fixes are. It sits below kesp's core so
// that the code that finds a problem names its kind (a misspelt one does not
// compile); kesp-db's explanations of the kinds (companion/check/
// finding_codes.cpp) are keyed by it, and the compiler holds both to it.

#include <cstddef>
#include <cstdint>
#include <string_view>

enum class Severity : std::uint8_t {
    error,
    warning,
    information,  // the server's only: no database found, only the plan's form is checked
};

// How sure a fix is, which decides whether lint applies it.
enum class Applicability : std::uint8_t {
    none,         // of a kind: it offers no fix
    to_complete,  // inserts what the user must complete: shown, never applied
    needs_look,   // changes what is filed: --fix --unsafe-fixes applies a finding's first
    safe,         // keeps what kesp files: --fix applies it
};

enum class FindingKind : std::uint8_t {
    // kesp's errors on a plan
    missing_token,
    token_too_long,
    origin_not_primary,
    destination_not_primary,
    unknown_node,
    too_many_nodes,
    invalid_radial,
    radial_out_of_range,
    expected_route_or_report,
    same_airport,
    too_many_legs,
    no_legs,
    leg_without_nodes,
    unknown_airport,
    no_route_stored,
    damaged_route,
    route_does_not_fit,
    plan_cannot_open,
    plan_read_error,
    // kesp's warnings
    out_of_vor_range,
    replaced_damaged_route,
    // what kesp passes over in silence, warned by lint
    dash_before_radial,
    odd_radial,
    ignored_words,
    byte_order_mark,
    long_line,
    filed_twice,
    merge_conflict,
    // the database files
    nodes_cannot_open,
    nodes_read_error,
    too_many_nodes_in_file,
    replacement_unfinished,
    routes_cannot_lock,
    routes_cannot_open,
    routes_read_error,
    routes_too_short,
    routes_write_error,
    // the language server's own
    too_large,
    database,
    no_database,
};

struct FindingKindEntry {
    FindingKind kind;
    const char* code;  // as lint, the server and kesp-db.1 name it
    Severity severity;
    // The surest its fixes are; a kind whose fixes differ says so at each
    // (a finding of an unknown node or of a leg without its ROUTE line is
    // given either a name that needs a look or a line to complete).
    Applicability fixes;
};

inline constexpr FindingKindEntry finding_kinds[] = {
    {FindingKind::missing_token, "missing-token", Severity::error, Applicability::none},
    {FindingKind::token_too_long, "token-too-long", Severity::error, Applicability::none},
    {FindingKind::origin_not_primary, "origin-not-primary", Severity::error, Applicability::needs_look},
    {FindingKind::destination_not_primary, "destination-not-primary", Severity::error, Applicability::needs_look},
    {FindingKind::unknown_node, "unknown-node", Severity::error, Applicability::needs_look},
    {FindingKind::too_many_nodes, "too-many-nodes", Severity::error, Applicability::none},
    {FindingKind::invalid_radial, "invalid-radial", Severity::error, Applicability::none},
    {FindingKind::radial_out_of_range, "radial-out-of-range", Severity::error, Applicability::none},
    {FindingKind::expected_route_or_report, "expected-route-or-report", Severity::error, Applicability::needs_look},
    {FindingKind::same_airport, "same-airport", Severity::error, Applicability::none},
    {FindingKind::too_many_legs, "too-many-legs", Severity::error, Applicability::none},
    {FindingKind::no_legs, "no-legs", Severity::error, Applicability::needs_look},
    {FindingKind::leg_without_nodes, "leg-without-nodes", Severity::error, Applicability::none},
    {FindingKind::unknown_airport, "unknown-airport", Severity::error, Applicability::needs_look},
    {FindingKind::no_route_stored, "no-route-stored", Severity::error, Applicability::none},
    {FindingKind::damaged_route, "damaged-route", Severity::error, Applicability::none},
    {FindingKind::route_does_not_fit, "route-does-not-fit", Severity::error, Applicability::none},
    {FindingKind::plan_cannot_open, "plan-cannot-open", Severity::error, Applicability::none},
    {FindingKind::plan_read_error, "plan-read-error", Severity::error, Applicability::none},
    {FindingKind::out_of_vor_range, "out-of-vor-range", Severity::warning, Applicability::needs_look},
    {FindingKind::replaced_damaged_route, "replaced-damaged-route", Severity::warning, Applicability::none},
    {FindingKind::dash_before_radial, "dash-before-radial", Severity::warning, Applicability::safe},
    {FindingKind::odd_radial, "odd-radial", Severity::warning, Applicability::safe},
    {FindingKind::ignored_words, "ignored-words", Severity::warning, Applicability::safe},
    {FindingKind::byte_order_mark, "byte-order-mark", Severity::warning, Applicability::safe},
    {FindingKind::long_line, "long-line", Severity::warning, Applicability::none},
    {FindingKind::filed_twice, "filed-twice", Severity::warning, Applicability::none},
    // Which side stays is the user's choice, never lint's.
    {FindingKind::merge_conflict, "merge-conflict", Severity::error, Applicability::to_complete},
    {FindingKind::nodes_cannot_open, "nodes-cannot-open", Severity::error, Applicability::none},
    {FindingKind::nodes_read_error, "nodes-read-error", Severity::error, Applicability::none},
    {FindingKind::too_many_nodes_in_file, "too-many-nodes-in-file", Severity::error, Applicability::none},
    {FindingKind::replacement_unfinished, "replacement-unfinished", Severity::error, Applicability::none},
    {FindingKind::routes_cannot_lock, "routes-cannot-lock", Severity::error, Applicability::none},
    {FindingKind::routes_cannot_open, "routes-cannot-open", Severity::error, Applicability::none},
    {FindingKind::routes_read_error, "routes-read-error", Severity::error, Applicability::none},
    {FindingKind::routes_too_short, "routes-too-short", Severity::error, Applicability::none},
    {FindingKind::routes_write_error, "routes-write-error", Severity::error, Applicability::none},
    {FindingKind::too_large, "too-large", Severity::warning, Applicability::none},
    {FindingKind::database, "database", Severity::error, Applicability::none},
    {FindingKind::no_database, "no-database", Severity::information, Applicability::none},
};

inline constexpr std::size_t finding_kind_count = sizeof finding_kinds / sizeof finding_kinds[0];

// Whether `table` holds one entry a kind, in the kinds' order: a kind added
// to the enum without its row does not compile.
template <typename Entry, std::size_t size>
constexpr bool in_kind_order(const Entry (&table)[size])
{
    if (size != static_cast<std::size_t>(FindingKind::no_database) + 1)
        return false;
    for (std::size_t k = 0; k < size; ++k)
        if (static_cast<std::size_t>(table[k].kind) != k)
            return false;
    return true;
}
static_assert(in_kind_order(finding_kinds), "finding_kinds: one row a FindingKind, in its order");

// The entry of `kind`.
constexpr const FindingKindEntry& finding_kind(FindingKind kind)
{
    return finding_kinds[static_cast<std::size_t>(kind)];
}

// The code of `kind`, such as "unknown-node".
constexpr const char* finding_code(FindingKind kind)
{
    return finding_kind(kind).code;
}

// The index in finding_kinds of the kind whose code is `code`, or -1.
constexpr int finding_kind_index(std::string_view code)
{
    for (std::size_t k = 0; k < finding_kind_count; ++k)
        if (code == finding_kinds[k].code)
            return static_cast<int>(k);
    return -1;
}
