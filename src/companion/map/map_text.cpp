#include "companion/map/map_text.h"

#include <cmath>

void append_decimal(std::string& out, double value)
{
    double tenths = std::round(std::fabs(value) * 10);
    if (!(tenths < 1e17)) {
        out += value != value ? "nan" : value < 0 ? "-inf" : "inf";
        return;
    }
    auto whole = static_cast<unsigned long long>(tenths);
    char digits[24];
    std::size_t at = sizeof digits;
    digits[--at] = static_cast<char>('0' + whole % 10);
    digits[--at] = '.';
    whole /= 10;
    do {
        digits[--at] = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    if (value < 0 && tenths > 0)
        digits[--at] = '-';
    out.append(digits + at, sizeof digits - at);
}

std::string xml_text(const std::string& text)
{
    std::string out;
    for (char byte : text) {
        unsigned char c = static_cast<unsigned char>(byte);
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '"')
            out += "&quot;";
        else if (c >= 0x80)
            out += "&#" + std::to_string(c) + ";";
        else if (c < 0x20 && c != '\n' && c != '\t')
            out += "&#xFFFD;";
        else
            out += static_cast<char>(c);
    }
    return out;
}
