#include "companion/check/unified_diff.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t context_lines = 3;
// How far past a difference lines are searched for the two texts to meet
// again: the changes of fmt and of the fixes are a few lines each.
constexpr std::size_t resync_window = 64;

// The lines of `text`, each with its line end, if it has one.
std::vector<std::string_view> lines_of(const std::string& text)
{
    std::vector<std::string_view> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        lines.emplace_back(text.data() + at, end - at);
        at = end;
    }
    return lines;
}

// One line of the script: ' ' kept, '-' removed from before, '+' added from after.
struct Step {
    char kind;
    std::size_t line;  // in before for ' ' and '-', in after for '+'
};

// After the common start and end, the texts are walked together; at a
// difference the nearest place where they meet again is taken (the fewest
// lines removed and added), or one line replaced when none is near. Not
// always the shortest script, but always a right one, in time linear in
// the length of the texts.
std::vector<Step> edit_script(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b)
{
    std::vector<Step> steps;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() || j < b.size()) {
        if (i < a.size() && j < b.size() && a[i] == b[j]) {
            steps.push_back({' ', i++});
            ++j;
            continue;
        }
        std::size_t skip_a = a.size() - i;
        std::size_t skip_b = b.size() - j;
        bool found = false;
        for (std::size_t total = 1; total <= 2 * resync_window && !found; ++total)
            for (std::size_t x = 0; x <= total && !found; ++x) {
                std::size_t y = total - x;
                if (i + x < a.size() && j + y < b.size() && a[i + x] == b[j + y]) {
                    skip_a = x;
                    skip_b = y;
                    found = true;
                }
            }
        if (!found && i < a.size() && j < b.size()) {
            skip_a = 1;
            skip_b = 1;
        }
        for (std::size_t k = 0; k < skip_a; ++k)
            steps.push_back({'-', i++});
        for (std::size_t k = 0; k < skip_b; ++k)
            steps.push_back({'+', j++});
    }
    return steps;
}

void put_line(std::string& out, char kind, std::string_view line)
{
    out += kind;
    out.append(line.data(), line.size());
    if (line.empty() || line.back() != '\n')
        out += "\n\\ No newline at end of file\n";
}

// "-3,4": a range of `count` lines from `first` (from 0); an empty one names the line before it.
std::string range_text(char sign, std::size_t first, std::size_t count)
{
    std::string text(1, sign);
    text += std::to_string(count == 0 ? first : first + 1);
    if (count != 1)
        text += "," + std::to_string(count);
    return text;
}

} // namespace

std::string unified_diff(const std::string& name, const std::string& before, const std::string& after)
{
    if (before == after)
        return "";
    std::vector<std::string_view> a = lines_of(before);
    std::vector<std::string_view> b = lines_of(after);
    std::vector<Step> steps = edit_script(a, b);
    std::string out = "--- " + name + "\n+++ " + name + "\n";
    std::size_t at = 0;
    std::size_t in_a = 0;  // the lines of each text before step `at`
    std::size_t in_b = 0;
    while (at < steps.size()) {
        if (steps[at].kind == ' ') {
            ++at;
            ++in_a;
            ++in_b;
            continue;
        }
        // A hunk: the changes from here on while no more than 6 kept lines part them;
        // the lines before `at` back to `start` are kept ones.
        std::size_t start = at >= context_lines ? at - context_lines : 0;
        std::size_t end = at;
        for (std::size_t k = at; k < steps.size(); ++k)
            if (steps[k].kind != ' ') {
                if (k - end > 2 * context_lines)
                    break;
                end = k + 1;
            }
        std::size_t stop = std::min(steps.size(), end + context_lines);
        std::size_t count_a = 0;
        std::size_t count_b = 0;
        for (std::size_t k = start; k < stop; ++k) {
            count_a += steps[k].kind != '+';
            count_b += steps[k].kind != '-';
        }
        std::size_t first_a = in_a - (at - start);
        std::size_t first_b = in_b - (at - start);
        out += "@@ " + range_text('-', first_a, count_a) + " " + range_text('+', first_b, count_b) + " @@\n";
        for (std::size_t k = start; k < stop; ++k)
            put_line(out, steps[k].kind, steps[k].kind == '+' ? b[steps[k].line] : a[steps[k].line]);
        in_a = first_a + count_a;
        in_b = first_b + count_b;
        at = stop;
    }
    return out;
}
