#pragma once
// An open plan as the language server holds it: its bytes, where its lines
// start, and positions converted between the client's unit (UTF-8 bytes or
// UTF-16 code units) and byte offsets. Positions past a line's end or past
// the last line clamp to the end.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class PositionEncoding { utf8, utf16 };

struct TextDocument {
    std::string uri;
    std::string text;
    std::int64_t version;
    std::vector<std::size_t> line_starts;  // offset of each line; a final line feed starts an empty line
    std::size_t refused_size;  // the size of a text too large to be kept (text is then ""), else 0
    bool tolerance_logged;     // a reversed range or a negative position in it was logged
};

struct TextPosition {
    std::uint64_t line;       // from 0
    std::uint64_t character;  // in the encoding's unit
};

void set_document_text(TextDocument* document, std::string text);

// Finds where the lines of document->text start, after it was changed.
void index_lines(TextDocument* document);

// The byte offset of `position`, clamped.
std::size_t document_offset(const TextDocument& document, TextPosition position, PositionEncoding encoding);

// The byte length of line `line` without its line ending (a CR before the LF excluded).
std::size_t line_length(const TextDocument& document, std::size_t line);

// The position of byte column `column` of line `line` (from 0), clamped.
TextPosition document_position(const TextDocument& document, std::size_t line, std::size_t column,
                               PositionEncoding encoding);

// Replaces the bytes between two positions (a whole-text change when `whole`).
void change_document(TextDocument* document, TextPosition from, TextPosition to, const std::string& text,
                     PositionEncoding encoding);
