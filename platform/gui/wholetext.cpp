// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gui/wholetext.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTextDocument>

namespace platform {

namespace {

    QString shownText(const QWidget* control)
    {
        if (const auto* label = qobject_cast<const QLabel*>(control))
            return label->text();
        if (const auto* box = qobject_cast<const QComboBox*>(control))
            return box->currentText();
        if (const auto* button = qobject_cast<const QAbstractButton*>(control))
            return button->text();
        return {};
    }

    int room(const QWidget* control)
    {
        if (const auto* box = qobject_cast<const QComboBox*>(control)) {
            if (const QLineEdit* edit = box->lineEdit())
                return edit->width() - 4; // the edit's own text margins
            return box->width() - 24; // beside the arrow
        }
        if (qobject_cast<const QCheckBox*>(control)) {
            const QStyle* style = control->style();
            return control->width() - style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, control)
                - style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, control);
        }
        if (qobject_cast<const QAbstractButton*>(control))
            return control->width() - 8; // the button's frame and margins
        return control->contentsRect().width();
    }

} // namespace

bool WholeText::cuts(const QWidget* control)
{
    const QString text = shownText(control);
    return !text.isEmpty() && control->fontMetrics().horizontalAdvance(text) > room(control);
}

void WholeText::watch(QWidget* control)
{
    hints_.insert(control, control->toolTip());
    control->installEventFilter(this);
    if (auto* box = qobject_cast<QComboBox*>(control))
        connect(box, &QComboBox::currentTextChanged, this, [this, control] { refresh(control); });
    refresh(control);
}

bool WholeText::cutNow(const QWidget* control)
{
    const QString text = shownText(control);
    const int space = room(control);
    const QFont font = control->font();
    Measured& last = measured_[control];
    if (last.room != space || last.text != text || last.font != font) {
        last = { text, space, font,
            !text.isEmpty() && control->fontMetrics().horizontalAdvance(text) > space };
    }
    return last.cut;
}

void WholeText::refresh(QWidget* control)
{
    const QString hint = hints_.value(control);
    const bool cut = cutNow(control);
    const QString whole = cut ? shownText(control) : QString();
    QString tip = hint;
    if (cut) {
        // Names from servers are plain text, never markup.
        tip += (tip.isEmpty() ? QString() : QStringLiteral("\n")) + whole;
        if (Qt::mightBeRichText(tip))
            tip = Qt::convertFromPlainText(tip, Qt::WhiteSpaceNormal);
    }
    if (control->toolTip() != tip)
        control->setToolTip(tip);
    if (control->accessibleDescription() != whole)
        control->setAccessibleDescription(whole);
}

bool WholeText::eventFilter(QObject* watched, QEvent* event)
{
    // A label's new text shows at its next paint; the tooltip asks just before it shows.
    switch (event->type()) {
    case QEvent::Paint:
    case QEvent::Resize:
    case QEvent::ToolTip:
        if (auto* control = qobject_cast<QWidget*>(watched); control && hints_.contains(control))
            refresh(control);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace platform
