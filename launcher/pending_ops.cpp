// SPDX-License-Identifier: GPL-3.0-or-later
// Operations of the main window whose subsystems have not landed yet; each does nothing.
// Whoever implements one of these moves its definition out of this file into their own file.
#include "launcher/tzarn_start.h"

// monitor (launcher/monitor/ui/*.cpp)
void TZARN_START::UpdateMapPreview() {}
void TZARN_START::mapnameDblClick() {}
void TZARN_START::Image3DblClick() {}

// favourite missions
void TZARN_START::Timer2Timer() {}
void TZARN_START::Button14Click() {}
void TZARN_START::Button15Click() {}
void TZARN_START::Button23Click() {}
void TZARN_START::Addtofavorites1Click() {}
