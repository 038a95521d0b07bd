#pragma once
// Upper-casing as the plan language and the data file names use it: only the
// letters a to z change; every other byte stays. Below everything that uses it.

#include <string>

inline char upper_case_letter(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// `text` with upper_case_letter applied to every byte.
inline std::string upper_cased(std::string text)
{
    for (char& c : text)
        c = upper_case_letter(c);
    return text;
}
