/*
 * Applies a unified diff to a text in memory, strictly: hunks must come in order, and each kept or
 * removed line must equal the text's line at that place, with no search nearby. Text lines keep
 * their line ends, so a missing last line end is compared too.
 */
#include "support/patch.h"

#include <cstdio>

// The lines of `text`, each with its line end if it has one.
std::vector<std::string> lines_with_ends(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    return lines;
}

std::string patched(const std::string& text, const std::string& diff, bool* ok)
{
    *ok = true;
    std::vector<std::string> from = lines_with_ends(text);
    std::vector<std::string> lines;
    for (std::string& line : lines_with_ends(diff)) {
        if (line.empty() || line.back() != '\n')
            *ok = false;
        else
            line.pop_back();
        lines.push_back(line);
    }
    std::string result;
    std::size_t next = 0;  // the line of `from` to take next
    std::size_t k = 0;
    if (!diff.empty() && (lines.size() < 2 || lines[0].rfind("--- ", 0) != 0 || lines[1].rfind("+++ ", 0) != 0))
        *ok = false;
    for (k = diff.empty() ? 0 : 2; k < lines.size() && *ok; ++k) {
        unsigned first = 0;
        unsigned count = 1;
        const std::string& header = lines[k];
        // One match is enough: "@@ -5 +5 @@" leaves `count` at its default of 1.
        if (std::sscanf(header.c_str(), "@@ -%u,%u", &first, &count) < 1 || header.rfind("@@ -", 0) != 0) {
            *ok = false;
            break;
        }
        // Lines count from 1, so "-3,2" starts at index 2. With a count of 0 the number is the
        // line to insert after, so "-3,0" starts at index 3.
        std::size_t start = count == 0 ? first : first - 1;
        if (start < next || start > from.size()) {
            *ok = false;
            break;
        }
        for (; next < start; ++next)
            result += from[next];
        while (k + 1 < lines.size() && !lines[k + 1].empty() && lines[k + 1][0] != '@') {
            std::string line = lines[++k];
            char kind = line[0];
            std::string content = line.substr(1) + "\n";
            // The marker belongs to the line just before it, so that line loses the line end added
            // above.
            if (k + 1 < lines.size() && lines[k + 1] == "\\ No newline at end of file") {
                content.pop_back();
                ++k;
            }
            if (kind == '+') {
                result += content;
                continue;
            }
            if ((kind != ' ' && kind != '-') || next >= from.size() || from[next] != content) {
                *ok = false;
                return "";
            }
            if (kind == ' ')
                result += content;
            ++next;
        }
    }
    for (; next < from.size(); ++next)
        result += from[next];
    return result;
}
