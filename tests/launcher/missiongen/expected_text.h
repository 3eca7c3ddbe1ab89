// SPDX-License-Identifier: GPL-3.0-or-later
// Expected file texts, written readably: every "\n" becomes CR LF, "→" is a tab, "␣" a blank
// (for lines of blanks only, which editors like to strip), "<N>" N blanks (long leads).
// One newline right after the opening of a raw literal is dropped.
#pragma once

#include "launcher/missiongen/random.h"

#include <cctype>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testtext {

inline std::string crlf(std::string_view text)
{
    if (!text.empty() && text.front() == '\n')
        text.remove_prefix(1);
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (text.substr(i, 3) == "\xE2\x86\x92") { // →
            out += '\t';
            i += 3;
        } else if (text.substr(i, 3) == "\xE2\x90\xA3") { // ␣
            out += ' ';
            i += 3;
        } else if (text[i] == '<' && i + 1 < text.size()
            && std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
            std::size_t end = text.find('>', i);
            out += std::string(std::stoul(std::string(text.substr(i + 1, end - i - 1))), ' ');
            i = end + 1;
        } else if (text[i] == '\n') {
            out += "\r\n";
            ++i;
        } else {
            out += text[i++];
        }
    }
    return out;
}

// Hands out fixed values and records what was asked of it.
class FixedRandom final : public missiongen::Random {
public:
    explicit FixedRandom(std::vector<int> values)
        : values_(std::move(values))
    {
    }
    void reseed() override { ++reseeds; }
    int uniform(int low, int high) override
    {
        ranges.emplace_back(low, high);
        seedsBeforeDraw.push_back(reseeds);
        return values_.at(next_++);
    }

    int reseeds = 0;
    std::vector<std::pair<int, int>> ranges;
    std::vector<int> seedsBeforeDraw;

private:
    std::vector<int> values_;
    std::size_t next_ = 0;
};

} // namespace testtext
