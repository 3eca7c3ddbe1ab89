// SPDX-License-Identifier: GPL-3.0-or-later
// The options file "txt\cfg\options.cfg" (25 lines), the sound settings "txt\cfg\sound.INI" and
// the server list file "txt\cfg\serverip.txt": their lines, without any window.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace launcher {

constexpr const char* optionsFile = "\\txt\\cfg\\options.cfg";
constexpr const char* soundFile = "\\txt\\cfg\\sound.INI";
constexpr const char* serverListFile = "\\txt\\cfg\\serverip.txt";
constexpr const char* modMarksFile = "\\txt\\cfg\\addons.txt";
constexpr const char* collapsedCaption = "\\|/"; // Button21 while the window is collapsed
constexpr int optionLineCount = 25;

// Lines 1 to 10, in file order.
enum OptionFlag {
    Server,
    Client,
    Resistance,
    Addmod,
    Nosplash,
    Window,
    Nosound,
    Tl,
    Shutdown,
    Nomap,
    FlagCount
};

struct OptionsRecord {
    std::array<bool, FlagCount> flags {};
    std::string threshold; // the text of the threshold box
    int thresholdValue = 3; // the box's value, written when its text is no number
    std::string anzahl, path, exefile, modstring, cmd, mods, serverip, port, configfile;
    std::string srvpasswd; // left out of lines 15 and 16
    bool expanded = false;
    bool savewindowposition = false;
    int left = 0, top = 0; // written only with savewindowposition
    bool pcspeakeron = false;
};

// The 25 lines of the options file, in order.
std::vector<std::string> optionsLines(const OptionsRecord& r);

// An argument text with its password option removed. The password option is composed last,
// so it is cut off with its value; any text after a stray " -password=" goes too, so no
// password can reach a file.
std::string withoutPassword(const std::string& args, const std::string& password);

// Line 11: the threshold text as a decimal number. A text that is empty or no number writes the
// value the box holds, so the file always keeps its 25 lines.
std::string thresholdLine(const std::string& text, int value);

// optionlines: entry L-1 (counted from 1) holds line L of the file, for L = 2 to 41.
std::array<std::string, 40> optionLinesTable(const std::vector<std::string>& fileLines);
// Line L (2..41) of the table; empty beyond it.
const std::string& optionLine(const std::array<std::string, 40>& table, int line);

// Timer4: what the saved lines 22 and 23 do to the window's left and top edges. Throws
// ConvertError for a text that is applied and no number, before anything is applied.
struct WindowPlace {
    bool setLeft = false, setTop = false;
    int left = 0, top = 0;
};
WindowPlace savedWindowPlace(const std::string& line22, const std::string& line23);

// The defaults written over a sound settings file that exists but cannot be read.
std::vector<std::string> defaultSoundLines();

// Whether Enter in the server box adds its text to the list.
bool addsServer(const std::string& text);

// The sound settings and the option lines as the last load or save left them.
struct OptionsState {
    std::string alarmsoundfile;
    std::string beepfrequency;
    std::string beepduration;
    std::array<std::string, 40> optionlines {};
};

} // namespace launcher
