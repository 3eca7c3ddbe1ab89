// SPDX-License-Identifier: GPL-3.0-or-later
// The texts of fields as the launcher's operations handle them: UTF-8 bytes.
#pragma once

#include "platform/gui/valuefield.h"

#include <string>

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;

namespace platform {

std::string text(const QLabel* w);
std::string text(const QLineEdit* w);
std::string text(const QComboBox* w); // the edit text
std::string text(const QAbstractButton* w);
void setText(QLabel* w, const std::string& bytes);
void setText(QLineEdit* w, const std::string& bytes);
// A long text shows from its start.
void setText(QComboBox* w, const std::string& bytes);
void setText(QAbstractButton* w, const std::string& bytes);

} // namespace platform
