// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gui/controls.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <QTimer>

namespace platform {

QPushButton* makeButton(
    QWidget* form, const char* name, const QString& caption, const QRect& place, const char* hint)
{
    auto* b = new QPushButton(caption, form);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(place);
    if (hint)
        b->setToolTip(QLatin1String(hint));
    b->setAutoDefault(false);
    return b;
}

QTimer* makeTimer(QObject* owner, const char* name, int intervalMs, bool singleShot)
{
    auto* t = new QTimer(owner);
    t->setObjectName(QLatin1String(name));
    t->setInterval(intervalMs);
    t->setSingleShot(singleShot);
    return t;
}

QLabel* makeLabel(QWidget* form, const char* name, const char* text, const QRect& place)
{
    auto* l = placed(new QLabel(QLatin1String(text), form), name, place);
    l->setTextFormat(Qt::PlainText);
    return l;
}

QCheckBox* makeBox(QWidget* form, const char* name, const char* caption, const QRect& place, const char* hint)
{
    auto* b = placed(new QCheckBox(QLatin1String(caption), form), name, place);
    if (hint)
        b->setToolTip(QLatin1String(hint));
    return b;
}

} // namespace platform
