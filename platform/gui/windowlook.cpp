// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gui/windowlook.h"

#include <QApplication>
#include <QStringList>
#include <QStyle>
#include <QStyleFactory>

namespace platform {

QFont windowFont()
{
    QFont font;
    font.setFamilies({ QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("Arial") });
    font.setStyleHint(QFont::SansSerif);
    // Pixels, not points: the layouts are in pixels, whatever the screen's dpi.
    font.setPixelSize(10);
    return font;
}

void useWindowLook()
{
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    QApplication::setFont(windowFont());
}

} // namespace platform
