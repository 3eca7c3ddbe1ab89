// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a password from the console without showing it.
#pragma once

#include <istream>
#include <string>

namespace depak {

// Reads one line from `in` (without its line end). When `fd`, the descriptor behind `in`, is a
// terminal, the typed characters are not echoed, only the final line break; the terminal's
// settings come back afterwards, also when the program is interrupted meanwhile. From a pipe or
// a file the line is read as it is.
std::string readSecretLine(std::istream& in, int fd);

} // namespace depak
