// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/options/options.h"

#include "platform/errors.h"
#include "platform/text.h"

namespace launcher {

namespace {

    std::string flag(bool on) { return on ? "1" : "0"; }

} // namespace

std::string withoutPassword(const std::string& args, const std::string& password)
{
    // Cuts in two steps: the exact option with this password is taken off the end, then the call
    // repeats with an empty password, which goes straight to the search below. With password "abc"
    // the composed option is 14 characters, so "-nosplash -password=abc" (23) shrinks to its first
    // 9. The leading blank belongs to the option, so no trailing blank stays behind.
    static const std::string option = " -password=";
    if (!password.empty()) {
        const std::string composed = option + password;
        if (args.size() >= composed.size()
            && args.compare(args.size() - composed.size(), composed.size(), composed) == 0)
            return withoutPassword(args.substr(0, args.size() - composed.size()), {});
    }
    const std::size_t at = args.find(option);
    return at == std::string::npos ? args : args.substr(0, at);
}

std::string thresholdLine(const std::string& text, int value)
{
    // Parsing and printing again stores the number rather than the typed text. Only ConvertError
    // leads to the fallback; any other exception reaches the caller.
    try {
        return std::to_string(platform::toInt(text));
    } catch (const platform::ConvertError&) {
        return std::to_string(value);
    }
}

std::vector<std::string> optionsLines(const OptionsRecord& r)
{
    std::vector<std::string> lines;
    lines.reserve(optionLineCount);
    for (bool on : r.flags)
        lines.push_back(flag(on));
    lines.push_back(thresholdLine(r.threshold, r.thresholdValue));
    lines.push_back(r.anzahl);
    lines.push_back(r.path);
    lines.push_back(r.exefile);
    lines.push_back(withoutPassword(r.modstring, r.srvpasswd));
    lines.push_back(withoutPassword(r.cmd, r.srvpasswd));
    lines.push_back(r.mods);
    lines.push_back(r.serverip);
    lines.push_back(r.port);
    lines.push_back(r.configfile);
    lines.push_back(flag(r.expanded));
    lines.push_back(r.savewindowposition ? std::to_string(r.left) : "0");
    lines.push_back(r.savewindowposition ? std::to_string(r.top) : "0");
    lines.push_back(flag(r.savewindowposition));
    lines.push_back(flag(r.pcspeakeron));
    return lines;
}

std::array<std::string, 40> optionLinesTable(const std::vector<std::string>& fileLines)
{
    std::array<std::string, 40> table {};
    for (std::size_t line = 2; line <= 41 && line <= fileLines.size(); ++line)
        table[line - 2] = fileLines[line - 1];
    return table;
}

const std::string& optionLine(const std::array<std::string, 40>& table, int line)
{
    static const std::string none;
    // The result refers into the caller's table, so it is valid only as long as that table. The
    // empty string is static for the same reason.
    return (line >= 2 && line <= 41) ? table[static_cast<std::size_t>(line - 2)] : none;
}

WindowPlace savedWindowPlace(const std::string& line22, const std::string& line23)
{
    WindowPlace place;
    // The left edge follows the top line's "0" too: a position saved with top edge 0 is taken
    // as no saved position at all.
    place.setLeft = !line22.empty() && line23 != "0";
    place.setTop = !line23.empty() && line23 != "0";
    // Both conversions run before the caller gets a place, so a bad number moves neither edge.
    // "100" and "200" set both edges; "100" and "0" set none.
    if (place.setLeft)
        place.left = platform::toInt(line22);
    if (place.setTop)
        place.top = platform::toInt(line23);
    return place;
}

std::vector<std::string> defaultSoundLines() { return { "c:\\windows\\media\\tada.wav", "1000", "3000" }; }

// A single blank counts as an empty box; two blanks would be added.
bool addsServer(const std::string& text) { return !text.empty() && text != " "; }

} // namespace launcher
