/*
 * Turns plan text into classified lines with word columns, then groups those lines into blocks and
 * legs. outline_plan makes two passes: the first cuts the text line by line through outline_line,
 * which classifies and splits each one; the second needs the kinds of all lines and fills in the
 * block indexes. Word columns count from the start of their line, not of the text, so they mean
 * something only together with that line's `start`.
 */
#include "companion/plan_outline.h"

#include <cstring>

#include "plan/tokens.h"

namespace {

// `text` must be in upper case, because has_prefix upper-cases the plan's letters but not the
// keyword's.
struct Keyword {
    const char* text;
    LineKind kind;
};

// In the order kesp's parser tries them.
const Keyword keywords[] = {
    {"REPORT", LineKind::report},
    {"ROUTE", LineKind::route},
    {"DIRECT", LineKind::direct},
    {"AIRWAY", LineKind::airway},
};

bool has_prefix(const char* text, std::size_t size, const char* prefix)
{
    std::size_t length = std::strlen(prefix);
    // Checked first, so that the loop never reads past the end of a line shorter than the keyword.
    if (size < length)
        return false;
    for (std::size_t i = 0; i < length; ++i)
        if (upper_case_letter(text[i]) != prefix[i])
            return false;
    return true;
}

// The words of text[from, end), as columns from `start`.
void split_words(const std::string& text, std::size_t start, std::size_t from, std::size_t end,
                 std::vector<Word>* words)
{
    std::size_t at = from;
    // A run of separators makes no empty word: "AB  12" gives columns 0 to 2 and 4 to 6.
    while (at < end) {
        while (at < end && is_separator(text[at]))
            ++at;
        if (at >= end)
            break;
        std::size_t first = at;
        while (at < end && !is_separator(text[at]))
            ++at;
        words->push_back({static_cast<std::uint32_t>(first - start), static_cast<std::uint32_t>(at - start)});
    }
}

void classify(const std::string& text, OutlineLine* line)
{
    std::size_t end = line->start + line->length;
    line->kind = line_kind(text.data() + line->start, line->length);
    if (line->kind == LineKind::blank || line->kind == LineKind::comment)
        return;
    std::size_t at = line->start;
    // Needs no check against `end`: a line that is not blank has a byte that is no separator, and
    // the loop stops there.
    while (is_separator(text[at]))
        ++at;
    for (const Keyword& keyword : keywords)
        if (keyword.kind == line->kind) {
            // A keyword is a prefix, so what is glued to it becomes the next word: "ROUTE66 A"
            // gives ROUTE at 0 to 5, 66 at 5 to 7 and A at 8 to 9.
            std::size_t after = at + std::strlen(keyword.text);
            line->words.push_back({static_cast<std::uint32_t>(at - line->start),
                                   static_cast<std::uint32_t>(after - line->start)});
            at = after;
            break;
        }
    split_words(text, line->start, at, end, &line->words);
}

} // namespace

LineKind line_kind(const char* line, std::size_t length)
{
    std::size_t at = 0;
    while (at < length && is_separator(line[at]))
        ++at;
    // Must come before line[at] is read, since an empty line has no byte to look at.
    if (at == length)
        return LineKind::blank;
    if (line[at] == ';')
        return LineKind::comment;
    char first = upper_case_letter(line[at]);
    for (const Keyword& keyword : keywords)
        if (keyword.text[0] == first && has_prefix(line + at, length - at, keyword.text))
            return keyword.kind;
    // Whatever matches no keyword counts as a node line, misspelt keywords included.
    return LineKind::node;
}

OutlineLine outline_line(const std::string& text, std::size_t at)
{
    std::size_t newline = text.find('\n', at);
    std::size_t stop = newline == std::string::npos ? text.size() : newline;
    OutlineLine line{LineKind::blank, at, 0, "", {}, -1};
    std::size_t content_end = stop;
    if (newline != std::string::npos) {
        line.ending = "\n";
        // `stop > at` keeps an empty line from looking at the byte before it. For "AB\r\n" at
        // offset 0 the length is 2 and the ending two bytes, so the next line starts at 4. A CR
        // with no line feed after it stays in the line.
        if (stop > at && text[stop - 1] == '\r') {
            --content_end;
            line.ending = "\r\n";
        }
    }
    line.length = static_cast<std::uint32_t>(content_end - at);
    classify(text, &line);
    return line;
}

PlanOutline outline_plan(const std::string& text)
{
    PlanOutline outline;
    std::size_t at = 0;
    // The second condition gives an empty text one blank line, so `lines` is never empty.
    while (at < text.size() || outline.lines.empty()) {
        outline.lines.push_back(outline_line(text, at));
        const OutlineLine& line = outline.lines.back();
        if (line.ending.empty())
            break;
        // Worked out before the push_back below, which may move the lines and leave `line`
        // dangling.
        at = line.start + line.length + line.ending.size();
        if (at == text.size()) {
            // The empty last line after a final line feed, where an editor puts its cursor.
            outline.lines.push_back({LineKind::blank, at, 0, "", {}, -1});
            break;
        }
    }

    // The ROUTE block that following lines join, or -1 when none is open.
    int current = -1;
    for (std::size_t i = 0; i < outline.lines.size(); ++i) {
        OutlineLine& line = outline.lines[i];
        int index = static_cast<int>(i);
        switch (line.kind) {
        case LineKind::route:
        case LineKind::report:
            outline.blocks.push_back({line.kind == LineKind::report, index, index, {}});
            // A REPORT line gets a block of its own but closes the open route, so lines after it
            // stay outside any block until the next ROUTE.
            current = line.kind == LineKind::report ? -1 : static_cast<int>(outline.blocks.size() - 1);
            line.block = static_cast<int>(outline.blocks.size() - 1);
            break;
        case LineKind::direct:
        case LineKind::airway:
            if (current >= 0) {
                outline.blocks[static_cast<std::size_t>(current)].legs.push_back({index, index});
                outline.blocks[static_cast<std::size_t>(current)].last_line = index;
                line.block = current;
            }
            break;
        case LineKind::node:
            if (current >= 0) {
                OutlineBlock& block = outline.blocks[static_cast<std::size_t>(current)];
                // Nodes before the first DIRECT or AIRWAY line extend the block but belong to no
                // leg.
                if (!block.legs.empty())
                    block.legs.back().last_line = index;
                block.last_line = index;
                line.block = current;
            }
            break;
        case LineKind::blank:
        case LineKind::comment:
            // Joins the block without moving last_line, so comments trailing a route do not
            // lengthen it.
            line.block = current;
            break;
        }
    }
    return outline;
}

std::string word_text(const std::string& text, const OutlineLine& line, const Word& word)
{
    return upper_cased(text.substr(line.start + word.first, word.end - word.first));
}

int word_at(const OutlineLine& line, std::uint32_t column)
{
    // Where two words touch, the earlier one wins: column 5 of "ROUTE66" gives the keyword, index
    // 0.
    for (std::size_t i = 0; i < line.words.size(); ++i)
        if (column >= line.words[i].first && column <= line.words[i].end)
            return static_cast<int>(i);
    return -1;
}
