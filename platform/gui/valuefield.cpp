// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gui/valuefield.h"

#include "platform/text.h"

namespace platform {

std::string text(const ValueField* field) { return fromQt(field->text()); }
void setText(ValueField* field, const std::string& bytes) { field->setText(toQt(bytes)); }

} // namespace platform
