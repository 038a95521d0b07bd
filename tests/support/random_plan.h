#pragma once
// Random flight plans for property tests, made by the test's own generator
// from a node list: typos in names, odd and invalid radials, ignored words,
// lower case, out-of-range stretches (nodes far apart), legs with no ROUTE
// line of their own, comments, blank lines, and CR LF line ends.

#include <random>
#include <string>
#include <vector>

// How many random plans a property test checks: fewer under the sanitizers,
// which make every run tens of times slower; the same properties.
constexpr int plans_to_check(int normally, int under_sanitizers)
{
#if defined(__SANITIZE_ADDRESS__)
    (void)normally;
    return under_sanitizers;
#else
    (void)under_sanitizers;
    return normally;
#endif
}

// The lines of `text` split at each line feed, without it (a carriage return
// before it kept); the part after the last line feed is the last line.
std::vector<std::string> physical_lines(const std::string& text);

// One slip of the kind people make in a name: two neighbouring letters
// swapped, a wrong letter, a letter left out, a letter too many.
enum class Slip { swapped, wrong_letter, left_out, too_many };
constexpr int slip_kinds = 4;

// `name` with one slip of `kind` at a random place; "" where none can be
// made (a swap of two equal letters, the only letter left out).
std::string misspelt(std::mt19937& random, const std::string& name, Slip kind);

// The plan text for seed `seed`, with names from `node_names` (as kesp
// finds them) and airports from the primary airports.
std::string random_plan(std::mt19937& random, const std::vector<std::string>& node_names);
