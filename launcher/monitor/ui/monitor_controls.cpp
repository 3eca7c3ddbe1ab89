// SPDX-License-Identifier: GPL-3.0-or-later
// The watching's controls on the main window and their actions.
#include "launcher/monitor/ui/monitor_panel.h"

#include "platform/gui/controls.h"
#include "platform/gui/evententry.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>

namespace launcher::monitor {

namespace {

    struct LabelRow {
        const char* name;
        const char* text;
    };

    constexpr LabelRow kLabels[] = {
        { "Label2", "" },
        { "mapname", "Map" },
        { "Label5", "Max" },
        { "Label7", "Host" },
        { "Label8", "Status" },
        { "Label13", "Label13" },
        { "Label3", "Mapname" },
        { "Label16", "Label16" },
        { "Label4", "Version" },
        { "Label6", "Addons" },
        { "Label9", "ServerMode" },
        { "Label10", "OS" },
        { "Label11", "Gametype" },
        { "Label14", "Isle" },
        { "Label15", "alone!" },
        { "servername", "servername" },
    };

    template <class Row, std::size_t N> const Row& rowNamed(const Row (&rows)[N], const char* name)
    {
        const auto* row = std::find_if(
            std::begin(rows), std::end(rows), [name](const Row& r) { return std::string(r.name) == name; });
        if (row == std::end(rows))
            throw std::invalid_argument(std::string("no control ") + name);
        return *row;
    }

    QFont bold(QFont font)
    {
        font.setBold(true);
        return font;
    }

} // namespace

QLabel* MonitorPanel::buildLabel(QWidget* form, const char* name, const QRect& place)
{
    QLabel* l = platform::makeLabel(form, name, rowNamed(kLabels, name).text, place);
    const std::string n = name;
    if (n == "mapname") {
        l->setToolTip(QStringLiteral("Double click to open briefing / right click to add to favorites"));
    } else if (n == "Label13") {
        QPalette maroon = l->palette();
        maroon.setColor(QPalette::WindowText, QColor(128, 0, 0));
        l->setPalette(maroon);
    } else if (n == "Label16") {
        l->hide();
    }
    return l;
}

QCheckBox* MonitorPanel::buildBox(QWidget* form, const char* name, const QRect& place)
{
    struct BoxRow {
        const char* name;
        const char* caption;
        const char* hint;
    };
    static constexpr BoxRow kBoxes[] = {
        { "autojoin", "join if  player(s) on", "join after mission ends" },
        { "OSD", "OSD", "On screen display" },
        { "pcspeaker", "Alarm Sound", "Enable sounds for reassign/mission end/..." },
    };
    const BoxRow& row = rowNamed(kBoxes, name);
    QCheckBox* b = platform::makeBox(form, row.name, row.caption, place, row.hint);
    const std::string n = name;
    if (n == "autojoin")
        events_.onToggle(b, [this] { autojoinClick(); });
    else if (n == "pcspeaker")
        b->setChecked(true);
    return b;
}

QSpinBox* MonitorPanel::buildThreshold(QWidget* form, const QRect& place)
{
    auto* s = platform::placed(new QSpinBox(form), "SpinEdit1", place);
    s->setRange(1, 30);
    s->setValue(3);
    s->setToolTip(QStringLiteral("player on server"));
    return s;
}

QPushButton* MonitorPanel::buildConnectButton(QWidget* form, const QRect& place)
{
    auto* b = platform::makeButton(form, "Button11", QStringLiteral("Connect to selected server"), place,
        "Connect to the sellected server");
    b->setFont(bold(b->font()));
    connect(b, &QPushButton::clicked, this, [this] { events_.entry([this] { Button11Click(); }); });
    return b;
}

QPushButton* MonitorPanel::buildRefreshButton(QWidget* form, const QRect& place)
{
    auto* b = platform::makeButton(form, "Button10", QStringLiteral("refresh"), place, "refresh server");
    connect(b, &QPushButton::clicked, this, [this] { events_.entry([this] { Button10Click(); }); });
    return b;
}

QTextEdit* MonitorPanel::buildPlayerNames(QWidget* form, const QRect& place)
{
    auto* t = platform::placed(new QTextEdit(form), "playernames", place);
    t->setReadOnly(true);
    t->setAcceptRichText(false);
    t->setLineWrapMode(QTextEdit::NoWrap);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return t;
}

QListWidget* MonitorPanel::buildDetailList(QWidget* form, const char* name, const QRect& place)
{
    return platform::placed(new QListWidget(form), name, place);
}

QPlainTextEdit* MonitorPanel::buildReplyLog(QWidget* form, const QRect& place)
{
    auto* m = platform::placed(new QPlainTextEdit(form), "Memo2", place);
    m->setReadOnly(true);
    return m;
}

QLineEdit* MonitorPanel::buildDetailField(QWidget* form, const QRect& place)
{
    auto* e = platform::placed(new QLineEdit(form), "Edit1", place);
    e->setEnabled(false);
    return e;
}

} // namespace launcher::monitor
