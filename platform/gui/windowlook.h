// SPDX-License-Identifier: GPL-3.0-or-later
// The font and the widget style every window of the tool set is laid out for.
#pragma once

#include <QFont>

namespace platform {

// Liberation Sans (the package depends on it; Arimo and Arial share its widths) at 10 pixels.
// The layouts place each control at a fixed pixel position with room for captions of about
// that width: at 11 pixels "dplay(lan)" and "Alarm Sound" no longer fit beside a check box,
// and the words "player(s)" of "join if  player(s) on", which the threshold box is meant to
// cover, reach past it.
QFont windowFont();

// Makes windowFont() the application's font and Fusion its style, whose check box and button
// margins the captions were fitted to, whatever style the desktop prefers. Call once in
// main(), after the QApplication is made and before any window.
void useWindowLook();

} // namespace platform
