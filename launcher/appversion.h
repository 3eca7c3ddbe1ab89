// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace launcher {

// The launcher's own version, shown in the caption and compared with the update server's.
inline constexpr char appversion[] = "4.0.5.3";

} // namespace launcher
