// SPDX-License-Identifier: GPL-3.0-or-later
// The controls every part of a form makes alike: named labels, boxes and buttons at a fixed
// place and named timers, so that tests and the layout find them by their names.
#pragma once

#include <QLatin1String>
#include <QRect>
#include <QWidget>

class QCheckBox;
class QLabel;
class QObject;
class QPushButton;
class QString;
class QTimer;

namespace platform {

// A push button that Enter does not press by itself; hint, when given, is its tool tip.
QPushButton* makeButton(
    QWidget* form, const char* name, const QString& caption, const QRect& place, const char* hint = nullptr);
QTimer* makeTimer(QObject* owner, const char* name, int intervalMs, bool singleShot = false);
// A label of plain text.
QLabel* makeLabel(QWidget* form, const char* name, const char* text, const QRect& place);
QCheckBox* makeBox(
    QWidget* form, const char* name, const char* caption, const QRect& place, const char* hint = nullptr);

// Names a control made on a form and puts it at its place.
template <class W> W* placed(W* w, const char* name, const QRect& place)
{
    w->setObjectName(QLatin1String(name));
    w->setGeometry(place);
    return w;
}

} // namespace platform
