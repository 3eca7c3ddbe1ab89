// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>

namespace platform {

// The user's desktop folder: USERPROFILE + "\Desktop" when USERPROFILE is set (a Windows-style
// text, resolved like any other path), else the XDG desktop folder.
std::filesystem::path desktopFolder();

} // namespace platform
