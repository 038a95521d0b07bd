#pragma once
// Names and texts from the data files as they may be shown: every byte below
// 32 or above 126 as \xNN in human output, and CSV and JSON by their own rules.

#include <string>

// `text` with each byte outside 32..126 written as \xNN (a backslash stays
// itself: it is in every Windows path).
std::string printable(const std::string& text);

// One CSV field as RFC 4180 writes it: in double quotes, with each quote
// doubled, when it holds a comma, a quote, CR or LF.
std::string csv_field(const std::string& text);

// The bytes of `text` as the characters U+0000..U+00FF, in UTF-8, for a JSON
// string: every byte is kept and can be read back.
std::string json_text(const std::string& text);
