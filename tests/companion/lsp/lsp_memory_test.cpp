// The language server's memory, counted by a replaced operator new: what a
// documentSymbol answer costs beside its own size, and that a closed plan
// leaves nothing behind. A binary of its own, so that the counting allocator
// stays out of the other tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "companion/lsp/json_rpc.h"
#include "companion/lsp/lsp_server.h"
#include "support/lsp_frames.h"

namespace {

// Bytes asked of operator new and not yet given back, and the most there were.
std::size_t live_bytes = 0;
std::size_t peak_bytes = 0;

// Room before each block for its size, keeping the block aligned as malloc aligns.
constexpr std::size_t size_room = alignof(std::max_align_t);

} // namespace

void* operator new(std::size_t size)
{
    void* block = std::malloc(size + size_room);
    if (block == nullptr)
        throw std::bad_alloc();
    *static_cast<std::size_t*>(block) = size;
    live_bytes += size;
    if (live_bytes > peak_bytes)
        peak_bytes = live_bytes;
    return static_cast<char*>(block) + size_room;
}

void operator delete(void* pointer) noexcept
{
    if (pointer == nullptr)
        return;
    char* block = static_cast<char*>(pointer) - size_room;
    live_bytes -= *reinterpret_cast<std::size_t*>(block);
    std::free(block);
}

void operator delete(void* pointer, std::size_t) noexcept
{
    operator delete(pointer);
}

namespace {

std::string framed(const Json& message)
{
    return frame_message(message);
}

struct Figures {
    std::size_t text;
    std::size_t answer;        // the framed documentSymbol answer
    std::size_t peak;          // the most allocated beyond what was there before the request
    std::size_t after_close;   // allocated after the close beyond what was there before the open
};

// Opens `text`, asks for its symbols and closes it, feeding each message
// as a client would and clearing what the server wrote as the command does.
Figures symbols_of(const std::string& text)
{
    static LanguageServer server;
    start_server(&server, false);
    std::string uri = "untitled:plan";
    std::string open = framed(Json{{"jsonrpc", "2.0"},
                                   {"method", "textDocument/didOpen"},
                                   {"params", {{"textDocument", {{"uri", uri}, {"version", 1}, {"text", text}}}}}});
    std::string ask = framed(Json{{"jsonrpc", "2.0"},
                                  {"id", 2},
                                  {"method", "textDocument/documentSymbol"},
                                  {"params", {{"textDocument", {{"uri", uri}}}}}});
    std::string close = framed(Json{{"jsonrpc", "2.0"},
                                    {"method", "textDocument/didClose"},
                                    {"params", {{"textDocument", {{"uri", uri}}}}}});
    std::string initialize = framed(Json{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", Json::object()}});
    feed_server(&server, initialize.data(), initialize.size());
    server.output.clear();

    Figures figures{text.size(), 0, 0, 0};
    std::size_t before_open = live_bytes;
    feed_server(&server, open.data(), open.size());
    server.output.clear();
    std::size_t before = live_bytes;
    peak_bytes = live_bytes;
    feed_server(&server, ask.data(), ask.size());
    figures.peak = peak_bytes - before;
    figures.answer = server.output.size();
    server.output.clear();
    feed_server(&server, close.data(), close.size());
    server.output.clear();
    figures.after_close = live_bytes > before_open ? live_bytes - before_open : 0;
    return figures;
}

std::string repeated(const std::string& unit, std::size_t size)
{
    std::string text;
    while (text.size() < size)
        text += unit;
    return text;
}

TEST(LspMemory, SymbolsCostLittleBeyondTheAnswerAndACloseGivesItAllBack)
{
    struct Case {
        const char* what;
        std::string text;
        double per_text_byte;  // the most the request may allocate, for each byte of the plan
    } cases[] = {
        // An answer of about 8 bytes a byte: short blocks of two legs (a value tree of it: 145).
        {"a plan of routes", repeated("; a comment\nROUTE ABQ-PHX\n  DIRECT\n    PRF 246\n  AIRWAY V185\n    SDYT 238\n    DCI 238\n\n", 1 << 20), 16},
        // An answer of about 23 bytes a byte: a block for each 20 bytes (a value tree of it: 425).
        {"a block on every other line", repeated("ROUTE A-B\n  DIRECT\n", 1 << 20), 60},
    };
    for (const Case& c : cases) {
        Figures figures = symbols_of(c.text);
        EXPECT_LE(static_cast<double>(figures.peak), c.per_text_byte * static_cast<double>(figures.text))
            << c.what << ": " << figures.peak << " bytes for a plan of " << figures.text << " and an answer of "
            << figures.answer;
        EXPECT_LE(figures.peak, 3 * figures.answer) << c.what << ": " << figures.peak << " bytes for an answer of "
                                                    << figures.answer;
        EXPECT_LT(figures.after_close, std::size_t{64} << 10) << c.what << ": " << figures.after_close << " bytes kept";
    }
}

} // namespace
