// SPDX-License-Identifier: GPL-3.0-or-later
// The start folder a benchmark runs the launcher in: every shipped data file, as an installation
// has them (the tray icons of every state, the generator's lists, the positions file), and the
// folder for the options.
#pragma once

#include <filesystem>

#ifndef ZARN_SOURCE_DIR
#error "ZARN_SOURCE_DIR must name the source tree"
#endif

namespace bench {

inline void shippedStartFolder(const std::filesystem::path& dir)
{
    namespace fs = std::filesystem;
    fs::create_directories(dir);
    fs::copy(fs::path(ZARN_SOURCE_DIR) / "data", dir,
        fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::create_directories(dir / "txt" / "cfg");
}

} // namespace bench
