// SPDX-License-Identifier: GPL-3.0-or-later
// Records on-screen texts; a test can run something "during" the two seconds a text is shown,
// as a timer tick would.
#pragma once

#include "platform/gui/osd.h"

#include <QPoint>
#include <QString>
#include <functional>
#include <vector>

namespace fakes {

class FakeDesktopText : public platform::DesktopText {
public:
    void show(const QString& text, QPoint pos) override
    {
        texts.push_back(text);
        position = pos;
        if (during) {
            auto once = std::move(during); // one nested run, as one tick in two seconds
            during = nullptr;
            once();
        }
    }

    std::vector<QString> texts;
    QPoint position;
    std::function<void()> during;
};

} // namespace fakes
