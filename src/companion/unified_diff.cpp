#include "companion/unified_diff.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <unordered_map>

namespace {

constexpr std::size_t context_lines = 3;

using Index = std::ptrdiff_t;

// Each line as a number, equal lines the same number.
void number_lines(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b,
                  std::vector<Index>* ids_a, std::vector<Index>* ids_b)
{
    std::unordered_map<std::string_view, Index> ids;
    for (std::string_view line : a)
        ids_a->push_back(ids.emplace(line, static_cast<Index>(ids.size())).first->second);
    for (std::string_view line : b)
        ids_b->push_back(ids.emplace(line, static_cast<Index>(ids.size())).first->second);
}

// The search for a shortest edit script of a into b, marking the lines of
// each that it removes or adds. a and b are the lines that have a match on
// the other side; `place_a` and `place_b` their lines in the whole texts.
struct Search {
    std::vector<Index> a;
    std::vector<Index> b;
    std::vector<Index> place_a;
    std::vector<Index> place_b;
    std::vector<Index> forward;   // the furthest x on each diagonal x - y, from the start
    std::vector<Index> backward;  // the nearest x on each diagonal, from the end
    Index offset;                 // of diagonal 0 in forward and backward
    Index too_expensive;          // edits past which the middle is guessed
    std::vector<char>* changed_a;
    std::vector<char>* changed_b;
};

struct Box {
    Index xoff, xlim, yoff, ylim;
};

// The middle of a shortest path through `box` (without common ends): where
// the searches from both corners meet. Past `too_expensive` edits, the point
// the further search reached: the script stays right, but may be longer.
void middle(Search& s, const Box& box, Index* x_mid, Index* y_mid)
{
    const Index dmin = box.xoff - box.ylim;
    const Index dmax = box.xlim - box.yoff;
    const Index fmid = box.xoff - box.yoff;
    const Index bmid = box.xlim - box.ylim;
    const bool odd = ((fmid - bmid) & 1) != 0;
    Index* fd = s.forward.data() + s.offset;
    Index* bd = s.backward.data() + s.offset;
    const Index* a = s.a.data();
    const Index* b = s.b.data();
    fd[fmid] = box.xoff;
    bd[bmid] = box.xlim;
    Index fmin = fmid, fmax = fmid, bmin = bmid, bmax = bmid;
    for (Index cost = 1;; ++cost) {
        if (fmin > dmin)
            fd[--fmin - 1] = -1;
        else
            ++fmin;
        if (fmax < dmax)
            fd[++fmax + 1] = -1;
        else
            --fmax;
        for (Index d = fmax; d >= fmin; d -= 2) {
            Index x = fd[d - 1] >= fd[d + 1] ? fd[d - 1] + 1 : fd[d + 1];
            Index y = x - d;
            while (x < box.xlim && y < box.ylim && a[x] == b[y]) {
                ++x;
                ++y;
            }
            fd[d] = x;
            if (odd && bmin <= d && d <= bmax && bd[d] <= x) {
                *x_mid = x;
                *y_mid = y;
                return;
            }
        }
        if (bmin > dmin)
            bd[--bmin - 1] = std::numeric_limits<Index>::max();
        else
            ++bmin;
        if (bmax < dmax)
            bd[++bmax + 1] = std::numeric_limits<Index>::max();
        else
            --bmax;
        for (Index d = bmax; d >= bmin; d -= 2) {
            Index x = bd[d - 1] < bd[d + 1] ? bd[d - 1] : bd[d + 1] - 1;
            Index y = x - d;
            while (x > box.xoff && y > box.yoff && a[x - 1] == b[y - 1]) {
                --x;
                --y;
            }
            bd[d] = x;
            if (!odd && fmin <= d && d <= fmax && x <= fd[d]) {
                *x_mid = x;
                *y_mid = y;
                return;
            }
        }
        if (cost < s.too_expensive)
            continue;
        // Too long a search: the point nearest its far corner that either reached.
        Index best_forward = -1, best_backward = std::numeric_limits<Index>::max();
        Index fx = 0, bx = 0, fdiag = 0, bdiag = 0;
        for (Index d = fmax; d >= fmin; d -= 2) {
            Index x = std::min(fd[d], box.xlim);
            Index y = x - d;
            if (y > box.ylim) {
                x = box.ylim + d;
                y = box.ylim;
            }
            if (x + y > best_forward) {
                best_forward = x + y;
                fx = x;
                fdiag = d;
            }
        }
        for (Index d = bmax; d >= bmin; d -= 2) {
            Index x = std::max(box.xoff, bd[d]);
            Index y = x - d;
            if (y < box.yoff) {
                x = box.yoff + d;
                y = box.yoff;
            }
            if (x + y < best_backward) {
                best_backward = x + y;
                bx = x;
                bdiag = d;
            }
        }
        if ((box.xlim + box.ylim) - best_backward < best_forward - (box.xoff + box.yoff)) {
            *x_mid = fx;
            *y_mid = fx - fdiag;
        } else {
            *x_mid = bx;
            *y_mid = bx - bdiag;
        }
        return;
    }
}

void mark_all(Search& s, const Box& box)
{
    for (Index x = box.xoff; x < box.xlim; ++x)
        (*s.changed_a)[static_cast<std::size_t>(s.place_a[static_cast<std::size_t>(x)])] = 1;
    for (Index y = box.yoff; y < box.ylim; ++y)
        (*s.changed_b)[static_cast<std::size_t>(s.place_b[static_cast<std::size_t>(y)])] = 1;
}

// Divide and conquer on the middle points, with a list of boxes instead of
// recursion, for a long script nests deep.
void search(Search& s)
{
    std::vector<Box> boxes = {{0, static_cast<Index>(s.a.size()), 0, static_cast<Index>(s.b.size())}};
    while (!boxes.empty()) {
        Box box = boxes.back();
        boxes.pop_back();
        while (box.xoff < box.xlim && box.yoff < box.ylim && s.a[static_cast<std::size_t>(box.xoff)] ==
                                                                 s.b[static_cast<std::size_t>(box.yoff)]) {
            ++box.xoff;
            ++box.yoff;
        }
        while (box.xoff < box.xlim && box.yoff < box.ylim && s.a[static_cast<std::size_t>(box.xlim - 1)] ==
                                                                 s.b[static_cast<std::size_t>(box.ylim - 1)]) {
            --box.xlim;
            --box.ylim;
        }
        if (box.xoff == box.xlim || box.yoff == box.ylim) {
            mark_all(s, box);
            continue;
        }
        Index x = 0, y = 0;
        middle(s, box, &x, &y);
        bool inside = box.xoff <= x && x <= box.xlim && box.yoff <= y && y <= box.ylim;
        bool corner = (x == box.xoff && y == box.yoff) || (x == box.xlim && y == box.ylim);
        if (!inside || corner) {
            mark_all(s, box);  // no way forward from here: right, if not shortest
            continue;
        }
        boxes.push_back({x, box.xlim, y, box.ylim});
        boxes.push_back({box.xoff, x, box.yoff, y});
    }
}

// Each run of changes of one text slid over the equal lines around it, as
// diff -u slides them: back, to join a run before it, then forward as far as
// it goes, to join one after it, then back to face a run of the other text
// where it can. The script stays as short; a changed line repeated next to
// it is shown where diff shows it. `changed` and `other` have a 0 before and
// after their lines.
void slide_runs(const std::vector<Index>& ids, char* changed, const char* other)
{
    const Index end = static_cast<Index>(ids.size());
    auto id = [&](Index line) { return ids[static_cast<std::size_t>(line)]; };
    Index i = 0;
    Index j = 0;
    while (true) {
        // The next run, and where it is in the other text.
        while (i < end && !changed[i]) {
            while (other[j++]) {
            }
            ++i;
        }
        if (i == end)
            return;
        Index start = i;
        while (changed[++i]) {
        }
        while (other[j])
            ++j;
        Index length = 0;
        Index facing = end;  // the end of the run where a run of the other text faces it last
        do {
            length = i - start;
            while (start > 0 && id(start - 1) == id(i - 1)) {
                changed[--start] = 1;
                changed[--i] = 0;
                while (changed[start - 1])
                    --start;
                while (other[--j]) {
                }
            }
            facing = other[j - 1] ? i : end;
            while (i != end && id(start) == id(i)) {
                changed[start++] = 0;
                changed[i++] = 1;
                while (changed[i])
                    ++i;
                while (other[++j])
                    facing = i;
            }
        } while (length != i - start);
        while (facing < i) {
            changed[--start] = 1;
            changed[--i] = 0;
            while (other[--j]) {
            }
        }
    }
}

// Which lines of a are removed and which of b added, in a shortest script
// (but past the cost bound). A line with no equal on the other side is
// changed in every script: it is marked without being searched, so that two
// texts that differ throughout cost no search at all.
void mark_changes(const std::vector<std::string_view>& lines_a, const std::vector<std::string_view>& lines_b,
                  std::vector<char>* changed_a, std::vector<char>* changed_b)
{
    std::vector<Index> ids_a, ids_b;
    number_lines(lines_a, lines_b, &ids_a, &ids_b);
    std::size_t kinds = lines_a.size() + lines_b.size();
    std::vector<char> in_a(kinds, 0), in_b(kinds, 0);
    for (Index id : ids_a)
        in_a[static_cast<std::size_t>(id)] = 1;
    for (Index id : ids_b)
        in_b[static_cast<std::size_t>(id)] = 1;
    Search s;
    changed_a->assign(ids_a.size(), 0);
    changed_b->assign(ids_b.size(), 0);
    for (std::size_t i = 0; i < ids_a.size(); ++i) {
        if (in_b[static_cast<std::size_t>(ids_a[i])]) {
            s.a.push_back(ids_a[i]);
            s.place_a.push_back(static_cast<Index>(i));
        } else {
            (*changed_a)[i] = 1;
        }
    }
    for (std::size_t j = 0; j < ids_b.size(); ++j) {
        if (in_a[static_cast<std::size_t>(ids_b[j])]) {
            s.b.push_back(ids_b[j]);
            s.place_b.push_back(static_cast<Index>(j));
        } else {
            (*changed_b)[j] = 1;
        }
    }
    std::size_t diagonals = s.a.size() + s.b.size() + 3;
    s.offset = static_cast<Index>(s.b.size()) + 1;
    s.forward.assign(diagonals, 0);
    s.backward.assign(diagonals, 0);
    // About the square root of the size, and no less than 4096 edits.
    s.too_expensive = 1;
    for (std::size_t left = diagonals; left != 0; left >>= 2)
        s.too_expensive <<= 1;
    s.too_expensive = std::max<Index>(4096, s.too_expensive);
    s.changed_a = changed_a;
    s.changed_b = changed_b;
    search(s);
    std::vector<char> padded_a(changed_a->size() + 2, 0), padded_b(changed_b->size() + 2, 0);
    std::copy(changed_a->begin(), changed_a->end(), padded_a.begin() + 1);
    std::copy(changed_b->begin(), changed_b->end(), padded_b.begin() + 1);
    slide_runs(ids_a, padded_a.data() + 1, padded_b.data() + 1);
    slide_runs(ids_b, padded_b.data() + 1, padded_a.data() + 1);
    std::copy(padded_a.begin() + 1, padded_a.end() - 1, changed_a->begin());
    std::copy(padded_b.begin() + 1, padded_b.end() - 1, changed_b->begin());
}

// One line of the script: ' ' kept, '-' removed from a, '+' added from b.
struct Step {
    char kind;
    std::size_t line;  // in a for ' ' and '-', in b for '+'
};

// The script in the order diff -u prints it: each run of changes between two
// kept lines as its removed lines, then its added ones.
std::vector<Step> edit_script(const std::vector<char>& changed_a, const std::vector<char>& changed_b)
{
    std::vector<Step> steps;
    std::size_t i = 0, j = 0;
    while (i < changed_a.size() || j < changed_b.size()) {
        while (i < changed_a.size() && changed_a[i])
            steps.push_back({'-', i++});
        while (j < changed_b.size() && changed_b[j])
            steps.push_back({'+', j++});
        if (i < changed_a.size() && j < changed_b.size()) {
            steps.push_back({' ', i++});
            ++j;
        } else if (i < changed_a.size()) {
            steps.push_back({'-', i++});  // never, as kept lines pair off; but never a loop either
        } else if (j < changed_b.size()) {
            steps.push_back({'+', j++});
        }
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

// "-3,4" as diff -u writes a range of `count` lines from `first` (from 0):
// an empty one names the line before it, one of a line has no count.
std::string range_text(char sign, std::size_t first, std::size_t count)
{
    std::string text(1, sign);
    text += std::to_string(count == 0 ? first : first + 1);
    if (count != 1)
        text += "," + std::to_string(count);
    return text;
}

} // namespace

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

LineDiff diff_lines(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b)
{
    std::vector<char> changed_a, changed_b;
    mark_changes(a, b, &changed_a, &changed_b);
    std::vector<Step> steps = edit_script(changed_a, changed_b);
    LineDiff diff = {"", 0, 0};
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
            diff.added += steps[k].kind == '+';
            diff.removed += steps[k].kind == '-';
        }
        std::size_t first_a = in_a - (at - start);
        std::size_t first_b = in_b - (at - start);
        diff.hunks += "@@ " + range_text('-', first_a, count_a) + " " + range_text('+', first_b, count_b) + " @@\n";
        for (std::size_t k = start; k < stop; ++k)
            put_line(diff.hunks, steps[k].kind, steps[k].kind == '+' ? b[steps[k].line] : a[steps[k].line]);
        in_a = first_a + count_a;
        in_b = first_b + count_b;
        at = stop;
    }
    return diff;
}

std::string unified_diff(const std::string& name, const std::string& before, const std::string& after)
{
    if (before == after)
        return "";
    return "--- " + name + "\n+++ " + name + "\n" + diff_lines(lines_of(before), lines_of(after)).hunks;
}
