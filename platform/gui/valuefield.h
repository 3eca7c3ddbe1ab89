// SPDX-License-Identifier: GPL-3.0-or-later
// A value that the window's code keeps under a control's name (a path, the argument string's
// parts, the tray icon's picture) without a widget: no layout ever showed those controls, and
// making them was a good part of the window's start. It answers the calls the code made on them.
#pragma once

#include <QPixmap>
#include <QString>

#include <string>
#include <utility>

namespace platform {

class ValueField {
public:
    explicit ValueField(QString text = {})
        : text_(std::move(text))
    {
    }
    QString text() const { return text_; }
    void setText(const QString& text) { text_ = text; }
    QPixmap pixmap() const { return pixmap_; }
    void setPixmap(const QPixmap& pixmap) { pixmap_ = pixmap; }

private:
    QString text_;
    QPixmap pixmap_;
};

// UTF-8, as for the controls (widgettext.h).
std::string text(const ValueField* field);
void setText(ValueField* field, const std::string& bytes);

} // namespace platform
