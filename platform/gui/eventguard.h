// SPDX-License-Identifier: GPL-3.0-or-later
// The boundary between the event loop and an operation: a failure ends the operation (and every
// operation that invoked it) and is shown as the default error report; the program runs on.
#pragma once

#include "platform/gui/messagebox.h"
#include "platform/text.h"

#include <exception>
#include <utility>

namespace platform {

template <class F> void guarded(MessageBoxes& boxes, F&& operation)
{
    try {
        std::forward<F>(operation)();
    } catch (const std::exception& e) {
        boxes.showError(toQt(e.what()));
    }
}

} // namespace platform
