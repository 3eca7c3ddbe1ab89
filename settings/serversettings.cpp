// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/serversettings.h"

#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/stagedfile.h"
#include "platform/textfile.h"
#include "platform/winelocale.h"
#include "settings/ascii.h"

#include <algorithm>
#include <cstdint>

namespace launcher {
namespace {

    // The file's bytes; empty when it is missing or no regular file. No stream: the programs
    // read it at start, and a stream's locale would be set up for this one read.
    std::string settingsText(const std::filesystem::path& file)
    {
        std::string text;
        std::string why;
        if (!platform::readRegularFile(file, text, SIZE_MAX, why))
            text.clear();
        return text;
    }

} // namespace

ServerSettings parseServerSettings(std::string_view text)
{
    ServerSettings s;
    while (!text.empty()) {
        const auto end = text.find_first_of("\r\n");
        std::string_view line = trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view {} : text.substr(end + 1);
        if (line.empty() || line.front() == '#' || line.front() == ';' || line.front() == '[')
            continue;
        const auto eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        const std::string key = toLowerAscii(trim(line.substr(0, eq)));
        const std::string value(trim(line.substr(eq + 1)));
        if (key == "updatebaseurl")
            s.updateBaseUrl = value;
        else if (key == "updatecafile")
            s.updateCaFile = value;
        else if (key == "updatetimeoutms") {
            if (const auto ms = wholeNumber<long>(value); ms && *ms > 0)
                s.updateTimeoutMs = *ms;
        } else if (key == "mastertimeoutms") {
            if (const auto ms = wholeNumber<long>(value); ms && *ms > 0)
                s.masterTimeoutMs = std::min(*ms, 10000L);
        } else if (key == "masterenctype") {
            if (value == "0" || value == "3")
                s.masterEnctype = value == "0" ? 0 : 3;
        } else if (key == "buddyscaninterval") {
            if (const auto seconds = wholeNumber<int>(value); seconds && *seconds >= 0)
                s.buddyScanInterval = *seconds == 0 ? 0 : std::clamp(*seconds, 30, 3600);
        } else if (key == "masterserver")
            s.masterServer = value;
        else if (key == "serverlisturl")
            s.serverListUrl = value;
        else if (key == "shoutboxfileurl")
            s.shoutboxFileUrl = value;
        else if (key == "shoutboxposturl")
            s.shoutboxPostUrl = value;
        else if (key == "game")
            s.game = value;
        else if (key == "gamefolder")
            s.gameFolder = value;
        else if (key == "gamerunner") {
            const std::string runner = toLowerAscii(value);
            if (runner == "steam" || runner == "proton" || runner == "wine")
                s.gameRunner = runner;
        } else if (key == "codepage") {
            if (const auto cp = wholeNumber<int>(value))
                s.codePage = *cp;
        }
    }
    return s;
}

std::string withServerSetting(std::string_view text, std::string_view key, std::string_view value)
{
    const std::string wanted = toLowerAscii(key);
    const std::string_view eol = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
    const std::string line = std::string(key) + "=" + std::string(value);
    std::string out;
    bool done = false;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view whole = text.substr(0, end == std::string_view::npos ? text.size() : end + 1);
        text.remove_prefix(whole.size());
        const std::string_view content = trim(whole);
        const auto eq = content.find('=');
        const bool setting = !content.empty() && content.front() != '#' && content.front() != ';'
            && content.front() != '[' && eq != std::string_view::npos;
        if (setting && toLowerAscii(trim(content.substr(0, eq))) == wanted) {
            if (!done)
                out.append(line).append(whole.substr(whole.find_last_not_of("\r\n") + 1));
            done = true;
            continue;
        }
        out += whole;
    }
    if (!done) {
        if (!out.empty() && out.back() != '\n')
            out += eol;
        out.append(line).append(eol);
    }
    return out;
}

void writeServerSetting(const std::filesystem::path& file, std::string_view key, std::string_view value)
{
    // A file that stands there but cannot be read is not replaced by one setting alone.
    std::string text;
    std::string why;
    std::error_code ec;
    if (!platform::readRegularFile(file, text, SIZE_MAX, why)) {
        if (std::filesystem::exists(std::filesystem::symlink_status(file, ec)))
            throw platform::IoError("cannot read " + file.string() + ": " + why);
        text.clear();
    }
    platform::StagedFile staged(file);
    staged.write(withServerSetting(text, key, value));
    staged.finish();
    staged.commit();
}

ServerSettings readServerSettings(const std::filesystem::path& file)
{
    return parseServerSettings(settingsText(file));
}

ServerSettings readServerSettingsAndCodePage(
    const platform::Locales& locales, const std::filesystem::path& file)
{
    ServerSettings settings = readServerSettings(file);
    platform::setAnsiCodePage(platform::chooseCodePage(locales, settings.codePage).codePage);
    return settings;
}

std::string codePageReport(
    const platform::Locales& locales, const platform::Registry& registry, const std::filesystem::path& file)
{
    const platform::CodePageChoice choice
        = platform::chooseCodePage(locales, readServerSettings(file).codePage);
    std::string report = platform::describeCodePage(choice, serverSettingsFile) + "\n";
    const platform::WineEnvironment wine = platform::wineEnvironment(locales, choice.codePage);
    if (!wine.locale.empty())
        report += "Wine programs start with LC_CTYPE=" + wine.locale + "\n";
    if (!wine.problem.empty())
        report += wine.problem + "\n";
    if (const auto noted = platform::prefixCodePage(registry); noted && *noted != choice.codePage)
        report += "The Wine prefix noted " + std::to_string(*noted)
            + " at its last run; Wine writes that anew from the locale of each run.\n";
    return report;
}

bool printCodePageIfAsked(int argc, const char* const* argv)
{
    bool asked = false;
    for (int i = 1; i < argc; ++i)
        asked = asked || std::string_view(argv[i]) == "--code-page";
    if (!asked)
        return false;
    const platform::PathResolver paths = platform::PathResolver::fromEnvironment();
    const platform::WineRegistry registry(paths.winePrefix());
    const platform::SystemLocales locales;
    const std::string report = codePageReport(locales, registry, paths.resolve(serverSettingsFile));
    std::fwrite(report.data(), 1, report.size(), stdout);
    std::fflush(stdout);
    return true;
}

} // namespace launcher
