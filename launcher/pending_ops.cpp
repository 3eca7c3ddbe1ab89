// SPDX-License-Identifier: GPL-3.0-or-later
// Operations of the main window whose subsystems have not landed yet; each does nothing.
// Whoever implements one of these moves its definition out of this file into their own file.
#include "launcher/tzarn_start.h"

// monitor (launcher/monitor/ui/*.cpp)
