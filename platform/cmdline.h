// SPDX-License-Identifier: GPL-3.0-or-later
// Splitting an argument text the way a Windows program's runtime splits its command line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Blanks and tabs separate arguments outside quotes; quotes group and are removed; 2n
// backslashes before a quote give n backslashes and a quote that groups, 2n+1 give n
// backslashes and a literal quote; "" inside quotes is a literal quote; other backslashes
// are literal.
std::vector<std::string> splitWindowsCommandLine(std::string_view text);

} // namespace platform
