// SPDX-License-Identifier: GPL-3.0-or-later
// Bytes of the programs' files are Windows-1252; these are the only conversions to and from Qt.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace platform {

QString toQt(std::string_view cp1252);
// Characters without a Windows-1252 form become '?'.
std::string fromQt(const QString& text);

// Integer conversion of the numbers in fields and files: optional blanks, sign, decimal
// digits or "$"/"0x" hexadecimal; anything else throws ConvertError with the message
// "'<text>' is not a valid integer value".
int toInt(std::string_view text);

// The value of one hexadecimal digit (either case), -1 for any other character.
int hexDigit(char c);

} // namespace platform
