// SPDX-License-Identifier: GPL-3.0-or-later
// The failures an operation can end with. Entry points called by the event loop catch them
// (see eventguard.h) and show the message; nothing else catches them.
#pragma once

#include <stdexcept>
#include <string>

namespace platform {

struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// A file could not be opened, read, written or renamed.
struct IoError : Error {
    using Error::Error;
};
// A text that is not a number where one is converted.
struct ConvertError : Error {
    using Error::Error;
};
// A list index out of range.
struct ListIndexError : Error {
    using Error::Error;
};
// A failed network request (resolution, connection, time-out, HTTP status).
struct NetworkError : Error {
    using Error::Error;
};

} // namespace platform
