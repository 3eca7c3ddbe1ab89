// SPDX-License-Identifier: GPL-3.0-or-later
#include "missionsearch/missionmatch.h"

#include <algorithm>
#include <array>

#include <QList>
#include <QString>

namespace missionsearch {
namespace {

    // Decides whether a file name fits a search text that may hold wildcards. The constructor
    // prepares the pattern once in two forms, bytes with ASCII letters lowered and case-folded
    // code points. For each name, matches() then checks the suffix, cuts it off and runs the same
    // glob routine over the form that suits the rest. Nothing changes after construction, so one
    // matcher can serve a whole folder listing.
    constexpr std::string_view kSuffix = ".pbo";

    bool isAscii(std::string_view s)
    {
        return std::ranges::all_of(s, [](unsigned char c) { return c < 0x80; });
    }

    unsigned char lowerAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

    std::u32string folded(std::string_view utf8)
    {
        // Whole code points, not UTF-8 bytes or UTF-16 units, so that "?" takes one full character
        // of the name.
        const QString s = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toCaseFolded();
        const QList<uint> ucs4 = s.toUcs4();
        return std::u32string(ucs4.begin(), ucs4.end());
    }

    // Greedy match with backtracking to the last star: linear for the common "*text*" shape.
    // fold maps a name character for comparison; pattern characters are already folded.
    template <class P, class N, class Fold> bool globMatch(const P& pattern, const N& name, Fold fold)
    {
        std::size_t p = 0;
        std::size_t n = 0;
        std::size_t starP = std::string::npos;
        std::size_t starN = 0;
        // With "*ab*" and "aab", the first "a" matches but "b" meets the second "a", so the star
        // takes one character more and "ab" is tried again from index 1, which succeeds.
        while (n < name.size()) {
            // Tested before the literal comparison, or a "*" inside a name would use up the
            // pattern's star as an ordinary character.
            if (p < pattern.size() && pattern[p] == '*') {
                starP = p++;
                starN = n;
            } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == fold(name[n]))) {
                ++p;
                ++n;
            } else if (starP != std::string::npos) {
                p = starP + 1;
                n = ++starN;
            } else {
                return false;
            }
        }
        // The name is used up: stars left over match nothing, while anything else would still need
        // a character.
        while (p < pattern.size() && pattern[p] == '*')
            ++p;
        return p == pattern.size();
    }

    std::string lowered(std::string_view s)
    {
        std::string out(s);
        for (char& c : out)
            c = static_cast<char>(lowerAscii(static_cast<unsigned char>(c)));
        return out;
    }

} // namespace

MissionMatcher::MissionMatcher(std::string_view searchText)
{
    never_ = searchText.find_first_of("/\\") != std::string_view::npos
        || searchText.find('\0') != std::string_view::npos;
    std::string pattern;
    pattern.reserve(searchText.size() + 2);
    pattern += '*';
    pattern += searchText;
    pattern += '*';
    asciiPattern_ = isAscii(pattern);
    plain_ = asciiPattern_ && searchText.find_first_of("*?") == std::string_view::npos;
    if (plain_)
        needle_ = lowered(searchText);
    pattern_ = lowered(pattern);
    widePattern_ = folded(pattern);
}

bool MissionMatcher::matches(std::string_view name) const
{
    if (never_ || name.size() < kSuffix.size())
        return false;
    // The pattern ends in the literal ".pbo", so the name must end in it and the rest of the
    // pattern must match the rest of the name.
    const std::string_view tail = name.substr(name.size() - kSuffix.size());
    for (std::size_t i = 0; i < kSuffix.size(); ++i)
        if (lowerAscii(static_cast<unsigned char>(tail[i])) != static_cast<unsigned char>(kSuffix[i]))
            return false;
    return matchesStem(name.substr(0, name.size() - kSuffix.size()));
}

bool MissionMatcher::matchesStem(std::string_view stem) const
{
    if (never_)
        return false;
    if (plain_ && needle_.empty())
        return true;
    // The common case, a text without wildcards and a name in ASCII: a search for the text in
    // the lowered name, which beats the pattern walk on the hundreds of thousands of names a
    // key may run over.
    constexpr std::size_t kShortName = 256;
    if (plain_ && stem.size() <= kShortName) {
        std::array<char, kShortName> lower {};
        unsigned char high = 0;
        for (std::size_t i = 0; i < stem.size(); ++i) {
            const auto c = static_cast<unsigned char>(stem[i]);
            high |= c;
            lower[i] = static_cast<char>(lowerAscii(c));
        }
        if (high < 0x80)
            return std::string_view(lower.data(), stem.size()).find(needle_) != std::string_view::npos;
    }
    if (asciiPattern_ && isAscii(stem))
        return globMatch(pattern_, stem,
            [](char c) { return static_cast<char>(lowerAscii(static_cast<unsigned char>(c))); });
    return globMatch(widePattern_, folded(stem), [](char32_t c) { return c; });
}

} // namespace missionsearch
