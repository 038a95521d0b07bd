/*
 * Rewrites raw bytes one at a time for three outputs, human text, CSV and JSON, with no state
 * shared between them.
 */
#include "companion/safe_text.h"

#include <cstdio>

std::string printable(const std::string& text)
{
    std::string shown;
    for (char c : text) {
        // Where char is signed, bytes from 0x80 up would otherwise be negative and break the
        // comparisons.
        auto byte = static_cast<unsigned char>(c);
        if (byte >= 32 && byte <= 126) {
            shown += c;
            continue;
        }
        // Backslash, x, two digits and the closing null.
        char escaped[5];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
        shown += escaped;
    }
    return shown;
}

std::string csv_field(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string field = "\"";
    for (char c : text)
        field += c == '"' ? "\"\"" : std::string(1, c);
    return field + "\"";
}

std::string json_text(const std::string& text)
{
    std::string utf8;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            utf8 += c;
        } else {
            // Two bytes hold any value up to 0xFF: 0xE9 becomes 0xC3 0xA9.
            utf8 += static_cast<char>(0xC0 | (byte >> 6));
            utf8 += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return utf8;
}
