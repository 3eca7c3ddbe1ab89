// SPDX-License-Identifier: GPL-3.0-or-later
// Depak: lists, tests, prints or extracts a RAR archive, printing a fixed text layout.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace depak {

enum class Mode { Extract, Test, Print, List };

// The command for the first argument, or false when it names none.
bool parseCommand(const std::string& arg, Mode& mode);

// Texts printed for the library's codes; empty when the code prints nothing.
std::string openErrorText(int code, const std::string& archive);
std::string processErrorText(int code);

// A name filled with blanks to `width` characters; longer names stay whole.
std::string nameColumn(const std::string& name, std::size_t width);
// A list line: the name column of 39, a blank, the size right-aligned in 10.
std::string listLine(const std::string& name, std::uint32_t low, std::uint32_t high);

// Runs one command line (args without the program name); always returns 0.
int run(const std::vector<std::string>& args, std::ostream& out, std::istream& in);

} // namespace depak
