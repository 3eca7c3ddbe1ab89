// SPDX-License-Identifier: GPL-3.0-or-later
// The editor buffer as a list of lines. Every line is held followed by a line end, as the list
// of a multi-line editor is, so that an empty last line survives: "" is no line, "\n" is one
// empty line, and text after the last line end is a last line of its own.
#pragma once

#include "launcher/missiongen/missioninputs.h"

class QPlainTextEdit;

namespace missiongen {

Lines bufferLines(const QPlainTextEdit& editor);
void setBufferLines(QPlainTextEdit& editor, const Lines& lines);

} // namespace missiongen
