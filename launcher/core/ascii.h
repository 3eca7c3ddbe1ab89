// SPDX-License-Identifier: GPL-3.0-or-later
// Small text helpers on ASCII letters and blanks; other bytes (UTF-8 included) pass unchanged.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace launcher {

// Without leading and trailing blanks (space, tab, CR, LF, VT, FF).
inline std::string_view trim(std::string_view s)
{
    constexpr std::string_view blanks = " \t\r\n\v\f";
    const auto first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

inline std::string toLowerAscii(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

inline std::string toUpperAscii(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// "a, b, c".
inline std::string joinNames(const std::vector<std::string>& names, std::string_view separator = ", ")
{
    std::string s;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i)
            s += separator;
        s += names[i];
    }
    return s;
}

// A number of decimal digits only (no sign, no blank), 0 to max; nothing for any other text.
inline std::optional<int> decimalNumber(std::string_view digits, int max)
{
    if (digits.empty() || digits.size() > 9)
        return std::nullopt;
    int n = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    if (n > max)
        return std::nullopt;
    return n;
}

// A port in decimal, 0 to 65535.
inline std::optional<int> portNumber(std::string_view digits) { return decimalNumber(digits, 65535); }

} // namespace launcher
