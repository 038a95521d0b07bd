#include "companion/check/plan_format.h"

#include "companion/plan_outline.h"
#include "plan/tokens.h"

namespace {

// Well below the 127 characters of one read of kesp's, so that no line
// changes how kesp cuts it.
constexpr std::uint32_t longest_formatted_line = 120;

// The words of a line as kesp's tokens see them, keywords not split off.
std::vector<Word> raw_words(const std::string& text, const OutlineLine& line)
{
    std::vector<Word> words;
    std::uint32_t at = 0;
    while (at < line.length) {
        while (at < line.length && is_separator(text[line.start + at]))
            ++at;
        if (at >= line.length)
            break;
        std::uint32_t first = at;
        while (at < line.length && !is_separator(text[line.start + at]))
            ++at;
        words.push_back({first, at});
    }
    return words;
}

bool kept_as_is(const std::string& text, const OutlineLine& line, std::size_t number)
{
    if (line.kind == LineKind::blank || line.kind == LineKind::comment || line.length > longest_formatted_line)
        return true;
    if (number == 0 && text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        return true;
    for (std::uint32_t i = 0; i < line.length; ++i) {
        char c = text[line.start + i];
        if (c == '\0' || c == '\x1A' || c == '\r')
            return true;
    }
    return false;
}

std::string formatted_line(const std::string& text, const OutlineLine& line)
{
    std::vector<Word> words = raw_words(text, line);
    auto word = [&](std::size_t i) { return word_text(text, line, words[i]); };
    std::string out;
    std::size_t used = 1;
    std::string first = word(0);
    switch (line.kind) {
    case LineKind::route:
    case LineKind::report:
        if (first == "ROUTE" || first == "REPORT")
            used = 3;
        break;
    case LineKind::direct:
        out = "  ";
        break;
    case LineKind::airway:
        out = "  ";
        if (first == "AIRWAY")
            used = 2;
        break;
    case LineKind::node:
        out = "    ";
        used = 2;
        break;
    default:
        break;
    }
    if (used > words.size())
        used = words.size();
    for (std::size_t i = 0; i < used; ++i) {
        if (i > 0)
            out += (i == 2 && (line.kind == LineKind::route || line.kind == LineKind::report)) ? "-" : " ";
        out += word(i);
    }
    if (used < words.size()) {
        std::uint32_t end = words.back().end;
        out += ' ';
        out += text.substr(line.start + words[used].first, end - words[used].first);
    }
    return out;
}

} // namespace

std::string format_plan(const std::string& text)
{
    PlanOutline outline = outline_plan(text);
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (std::size_t i = 0; i < outline.lines.size(); ++i) {
        const OutlineLine& line = outline.lines[i];
        std::string content = text.substr(line.start, line.length);
        if (!kept_as_is(text, line, i)) {
            std::string formatted = formatted_line(text, line);
            if (formatted.size() <= longest_formatted_line)
                content = formatted;
        }
        out += content;
        out += line.ending;
    }
    return out;
}
