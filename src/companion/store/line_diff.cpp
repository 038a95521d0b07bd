/*
 * Builds a unified diff from two lists of lines. diff_lines sets aside the lines equal at both
 * ends, lets middle_edits work out what lies between, and so gets one ordered list of edits
 * covering both inputs. It then walks that list, joins changes that lie close together into hunks
 * and has range_of write the numbers of each header. text_lines is a separate step that cuts a
 * text into such a list. The edits hold line indexes, not text, so a and b are read again when the
 * hunks are written.
 */
#include "companion/store/line_diff.h"

#include <cstddef>

namespace {

struct Edit {
    char kind;  // ' ', '-' or '+'
    std::size_t line;  // into a for ' ' and '-', into b for '+'
};

// Above this many cells the middle is not searched for common lines.
constexpr std::size_t most_cells = 4000000;

// The edits of a[from_a, to_a) into b[from_b, to_b) by their longest common subsequence.
void middle_edits(const std::vector<std::string>& a, const std::vector<std::string>& b, std::size_t from_a,
                  std::size_t to_a, std::size_t from_b, std::size_t to_b, std::vector<Edit>* edits)
{
    // The table below takes (n + 1) * (m + 1) cells, which is why the size is checked first: 2000
    // by 2000 lines is exactly 4000000 and still searched, one line more is not.
    std::size_t n = to_a - from_a;
    std::size_t m = to_b - from_b;
    if (n * m > most_cells || n == 0 || m == 0) {
        for (std::size_t i = from_a; i < to_a; ++i)
            edits->push_back({'-', i});
        for (std::size_t j = from_b; j < to_b; ++j)
            edits->push_back({'+', j});
        return;
    }
    // common[i][j]: the longest common subsequence of a[i..] and b[j..] (of the middle).
    std::vector<std::vector<unsigned>> common(n + 1, std::vector<unsigned>(m + 1, 0));
    // Filled from the end, since each cell needs the row below and the column to its right. Row n
    // and column m stay 0: nothing is in common with an empty rest.
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = m; j-- > 0;)
            common[i][j] = a[from_a + i] == b[from_b + j] ? common[i + 1][j + 1] + 1
                                                          : std::max(common[i + 1][j], common[i][j + 1]);
    std::size_t i = 0;
    std::size_t j = 0;
    // Walks the table from the front. On a tie the removal comes first, so {x} into {y} gives "-x"
    // before "+y".
    while (i < n || j < m) {
        if (i < n && j < m && a[from_a + i] == b[from_b + j]) {
            edits->push_back({' ', from_a + i});
            ++i;
            ++j;
        } else if (j == m || (i < n && common[i + 1][j] >= common[i][j + 1])) {
            edits->push_back({'-', from_a + i++});
        } else {
            // Reached only with j < m, so b still has a line to give.
            edits->push_back({'+', from_b + j++});
        }
    }
}

// "-3,4" as diff -u writes a range: the line before it when empty, no count when 1.
std::string range_of(std::size_t first, std::size_t count)
{
    // `first` counts from 0, the header from 1: first 4 gives "5,3" for three lines, "5" for one
    // and "4,0" for none.
    std::string text = std::to_string(count == 0 ? first : first + 1);
    return count == 1 ? text : text + "," + std::to_string(count);
}

} // namespace

std::vector<std::string> text_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        // A last line without a line end still counts; `at` then passes the size and ends the
        // loop.
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    // A text of blank lines only is already empty after this loop, and the erase below then
    // removes nothing.
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    std::size_t blank = 0;
    while (blank < lines.size() && lines[blank].empty())
        ++blank;
    lines.erase(lines.begin(), lines.begin() + static_cast<long>(blank));
    return lines;
}

LineDiff diff_lines(const std::vector<std::string>& a, const std::vector<std::string>& b, int context)
{
    std::size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head])
        ++head;
    std::size_t tail = 0;
    // Bounded by what the head left over, so that no line is counted twice: {x, x} against {x} has
    // head 1 and tail 0, and one x is removed.
    while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
    std::vector<Edit> edits;
    for (std::size_t i = 0; i < head; ++i)
        edits.push_back({' ', i});
    middle_edits(a, b, head, a.size() - tail, head, b.size() - tail, &edits);
    // The tail is given by its indexes in a, as ' ' edits are everywhere; in b the same lines may
    // have other numbers.
    for (std::size_t i = a.size() - tail; i < a.size(); ++i)
        edits.push_back({' ', i});

    LineDiff diff = {"", 0, 0};
    std::size_t keep = static_cast<std::size_t>(context);
    std::size_t k = 0;
    // Line numbers (from 0) in a and b where edit k starts.
    std::vector<std::size_t> at_a(edits.size() + 1, 0);
    // One entry more than there are edits, so that at_a[stop] and at_b[stop] exist when a hunk
    // runs to the very end.
    std::vector<std::size_t> at_b(edits.size() + 1, 0);
    for (std::size_t e = 0; e < edits.size(); ++e) {
        at_a[e + 1] = at_a[e] + (edits[e].kind != '+' ? 1 : 0);
        at_b[e + 1] = at_b[e] + (edits[e].kind != '-' ? 1 : 0);
    }
    while (k < edits.size()) {
        if (edits[k].kind == ' ') {
            ++k;
            continue;
        }
        // A hunk: from `keep` lines before this change to `keep` lines after
        // the last change that follows within 2 * keep unchanged lines.
        std::size_t first = k >= keep ? k - keep : 0;
        while (first < k && edits[first].kind != ' ')
            ++first;
        std::size_t last = k;
        std::size_t end = k;
        while (end < edits.size()) {
            if (edits[end].kind != ' ') {
                last = end;
                ++end;
                continue;
            }
            std::size_t run = end;
            while (run < edits.size() && edits[run].kind == ' ')
                ++run;
            // With keep 3, a run of 6 unchanged lines joins two changes into one hunk and a run of
            // 7 parts them, so the context of two hunks never overlaps.
            if (run == edits.size() || run - end > 2 * keep)
                break;
            end = run;
        }
        // One past the last line of the hunk: the last change and its context, cut off at the end
        // of the edits.
        std::size_t stop = last + 1 + keep < edits.size() ? last + 1 + keep : edits.size();
        diff.hunks += "@@ -" + range_of(at_a[first], at_a[stop] - at_a[first]) + " +" +
                      range_of(at_b[first], at_b[stop] - at_b[first]) + " @@\n";
        for (std::size_t e = first; e < stop; ++e) {
            const std::string& line = edits[e].kind == '+' ? b[edits[e].line] : a[edits[e].line];
            diff.hunks += edits[e].kind + line + "\n";
            diff.added += edits[e].kind == '+' ? 1 : 0;
            diff.removed += edits[e].kind == '-' ? 1 : 0;
        }
        // Goes on behind the context already written; the rest of the unchanged run is skipped at
        // the top of the loop.
        k = stop;
    }
    return diff;
}
