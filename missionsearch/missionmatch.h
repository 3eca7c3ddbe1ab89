// SPDX-License-Identifier: GPL-3.0-or-later
// The name rule of the mission search: a file name matches the search text t when it matches the
// wildcard pattern "*" + t + "*.pbo" as a whole, letter case ignored; "*" stands for any run of
// characters (also none), "?" for exactly one.
#pragma once

#include <string>
#include <string_view>

namespace missionsearch {

class MissionMatcher {
public:
    // searchText and names are native file-name bytes (UTF-8); letters outside ASCII are
    // case-folded too. A text holding a path separator can never be part of
    // a file name, so it matches nothing (it never leads the search into another folder).
    explicit MissionMatcher(std::string_view searchText);

    bool matches(std::string_view name) const;
    // Whether a name made of stem and ".pbo" (any letter case) matches.
    bool matchesStem(std::string_view stem) const;

private:
    bool never_ = false;
    bool asciiPattern_ = true;
    bool plain_ = false; // t holds no wildcard: a search for the text itself
    std::string needle_; // t, ASCII letters lowered, when plain_
    std::string pattern_; // "*" + t + "*", ASCII letters lowered; applied to the stem
    std::u32string widePattern_; // the same, case-folded, for names outside ASCII
};

} // namespace missionsearch
