// The plan's lines that lint shows under its findings: each physical line
// as an editor counts it, from the plan's bytes in memory or read again from
// its file, whatever the order asked and however the reads fall.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "companion/check/lint_text.h"
#include "platform/platform.h"
#include "support/memory_platform.h"

namespace {

// The lines of `text` as lint shows them: split at line feeds, each without
// the carriage return of a CR LF; nothing after a last line feed. Read from
// the file, a last line without a line feed keeps its carriage return.
std::vector<std::string> expected_lines(const std::string& text, bool from_file = false)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t feed = text.find('\n', start);
        std::size_t end = feed == std::string::npos ? text.size() : feed;
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r' && !(from_file && feed == std::string::npos))
            line.pop_back();
        lines.push_back(line);
        start = feed == std::string::npos ? text.size() : feed + 1;
    }
    return lines;
}

std::size_t read_size = 0;  // 0: as much as asked

long read_part(PlatformFile* file, void* buffer, std::size_t size)
{
    return memory_platform().read(file, buffer, read_size == 0 ? size : std::min(size, read_size));
}

// Asks for `order` (lines from 1; beyond the end too) and checks each answer.
void check_lines(const std::string& what, const std::string& text, const std::vector<std::uint64_t>& order,
                 bool from_file)
{
    std::vector<std::string> lines = expected_lines(text, from_file);
    Platform saved = platform;
    platform = memory_platform();
    platform.read = read_part;
    memory_files["p.txt"] = text;
    SourceLines source;
    if (from_file)
        source.path = "p.txt";
    else
        source.bytes = &text;
    for (std::uint64_t line : order) {
        std::string_view got = source_line(source, line);
        std::string wanted = line >= 1 && line <= lines.size() ? lines[line - 1] : "";
        ASSERT_EQ(std::string(got), wanted) << what << ", line " << line << (from_file ? ", from the file" : ", in memory")
                                            << ", reads of " << read_size;
        // Readable past its end: the writers of the text look sixteen bytes at a time.
        volatile char past = got.data() == nullptr ? 0 : got.data()[got.size() + source_line_slack - 1];
        (void)past;
    }
    close_source_lines(source);
    platform = saved;
}

TEST(SourceLines, GivesEachLineAsAskedTable)
{
    const std::string long_line(70000, 'x');
    // A line across the file's first read of 65536 bytes.
    const std::string before_boundary = std::string(65530, ';') + "\nROUTE ABQ-ATL\n  DIRECT\n";
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"line feeds", "ROUTE ABQ-ATL\n  DIRECT\n    TCC 3\n"},
        {"CR LF, and a carriage return that stays", "ROUTE ABQ-ATL\r\n  DIRECT\r\r\n  A\rB\r\n"},
        {"a last line without its line feed", "ROUTE ABQ-ATL\n  DIRECT\n    ABQ 90"},
        {"a last line without its line feed, after CR LF", "ROUTE ABQ-ATL\r\r\n  DIRECT\r\r\n    ABQ 90"},
        {"a last line of a carriage return alone", "ROUTE ABQ-ATL\n\r"},
        {"a last line ending in a carriage return", "ROUTE ABQ-ATL\r\nREPORT bos-stl\r"},
        {"blank lines and a Ctrl-Z, shown as they are", "\n\nTCC 3\x1A rest\n\n"},
        {"nothing", ""},
        {"one line feed", "\n"},
        {"a line longer than a read", "ROUTE ABQ-ATL\n" + long_line + "\n  DIRECT\n" + long_line},
        {"a line across the first read", before_boundary},
    };
    for (const Case& c : cases) {
        std::size_t count = expected_lines(c.text).size();
        std::vector<std::uint64_t> in_order;
        for (std::uint64_t line = 1; line <= count + 2; ++line)
            in_order.insert(in_order.end(), {line, line});
        std::vector<std::uint64_t> backwards(in_order.rbegin(), in_order.rend());
        std::vector<std::uint64_t> leaps = {count + 1, 2, 1, count, count / 2 + 1, 0, count + 5, 1};
        for (bool from_file : {true, false})
            for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{7}}) {
                read_size = size;
                for (const auto& order : {in_order, backwards, leaps})
                    check_lines(c.what, c.text, order, from_file);
            }
    }
    read_size = 0;
}

TEST(SourceLines, NoneWithoutBytesOrFile)
{
    SourceLines source;
    EXPECT_EQ(source_line(source, 1), "");
    source.path = "missing.txt";
    Platform saved = platform;
    platform = memory_platform();
    memory_files.erase("missing.txt");
    EXPECT_EQ(source_line(source, 1), "");
    close_source_lines(source);
    platform = saved;
}

} // namespace
