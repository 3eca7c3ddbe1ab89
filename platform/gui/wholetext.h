// SPDX-License-Identifier: GPL-3.0-or-later
// The whole text of a fixed-size control that cuts it (a label, a combo box, a button or check
// box): shown after the control's own hint as its tooltip, and as its accessible description, so
// that neither the mouse nor a screen reader gets only the visible part.
#pragma once

#include <QFont>
#include <QHash>
#include <QObject>
#include <QString>

class QEvent;
class QWidget;

namespace platform {

class WholeText : public QObject {
public:
    explicit WholeText(QObject* parent)
        : QObject(parent)
    {
    }
    // The control's tooltip at this call is its hint, kept in front of the whole text.
    void watch(QWidget* control);
    // Whether the control's width cuts its text.
    static bool cuts(const QWidget* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh(QWidget* control);

    // What the last look at a control measured: the same text in the same room and font is cut
    // or not as before, and measuring it again (on every paint) took a good part of a start.
    struct Measured {
        QString text;
        int room = -1;
        QFont font;
        bool cut = false;
    };
    bool cutNow(const QWidget* control);

    QHash<const QWidget*, QString> hints_;
    QHash<const QWidget*, Measured> measured_;
};

} // namespace platform
