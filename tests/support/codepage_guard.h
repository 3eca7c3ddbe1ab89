// SPDX-License-Identifier: GPL-3.0-or-later
// Puts the process-wide code page back when a test that changes it ends.
#pragma once

#include "platform/codepage.h"

namespace testutil {

class CodePageGuard {
public:
    CodePageGuard() = default;
    explicit CodePageGuard(int codePage) { platform::setAnsiCodePage(codePage); }
    CodePageGuard(const CodePageGuard&) = delete;
    CodePageGuard& operator=(const CodePageGuard&) = delete;
    ~CodePageGuard() { platform::setAnsiCodePage(saved_); }

private:
    int saved_ = platform::ansiCodePage();
};

} // namespace testutil
