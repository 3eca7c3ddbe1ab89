// SPDX-License-Identifier: GPL-3.0-or-later
// The status refresh of the watched server: query, labels, player list, mission state, alarms.
#include "launcher/monitor/mission_state.h"
#include "launcher/monitor/player_list.h"
#include "launcher/monitor/status_query.h"
#include "launcher/tzarn_start.h"
#include "platform/errors.h"
#include "platform/osd.h"
#include "platform/sound.h"
#include "platform/text.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <filesystem>
#include <initializer_list>
#include <vector>

namespace {

// Where the on-screen text has its top-left corner.
constexpr QPoint kOsdPosition { 905, 715 };

void caretToStart(QTextEdit* box)
{
    QTextCursor c = box->textCursor();
    c.movePosition(QTextCursor::Start);
    box->setTextCursor(c);
}

// The wave file an alarm plays for a wave path text: the file itself when it is there, else
// the launcher's own wave of that name in txt\media (a fresh Wine prefix has no
// windows\media); empty when neither exists.
std::filesystem::path alarmWave(const TZARN_START& w, const std::string& wavePath)
{
    std::error_code ec;
    const std::filesystem::path file = w.native(wavePath);
    if (std::filesystem::is_regular_file(file, ec))
        return file;
    const std::size_t cut = wavePath.find_last_of("\\/");
    const std::string name = cut == std::string::npos ? wavePath : wavePath.substr(cut + 1);
    if (name.empty())
        return {};
    const std::filesystem::path own = w.native(w.startDir() + "\\txt\\media\\" + name);
    return std::filesystem::is_regular_file(own, ec) ? own : std::filesystem::path();
}

// The alarm of a mission state, when alarm sounds are on.
void raiseAlarm(TZARN_START& w, monitor::Alarm alarm)
{
    auto& state = w.state();
    const platform::Services& services = w.services();
    auto beeps = [&] {
        if (!w.pcspeakeron->isChecked())
            return;
        for (const monitor::Tone& t : monitor::alarmTones(alarm, state.beepfrequency, state.beepduration))
            services.sound->beep(t.frequency, t.durationMs);
    };
    auto wave = [&] {
        state.alarmsoundfile = state.windowsfolder + "\\media\\notify.wav";
        if (const std::filesystem::path file = alarmWave(w, state.alarmsoundfile); !file.empty())
            services.sound->playWave(file);
    };
    switch (alarm) {
    case monitor::Alarm::None:
        break;
    case monitor::Alarm::Waiting:
    case monitor::Alarm::MissionEnd:
        beeps();
        wave();
        break;
    case monitor::Alarm::Reassign:
        wave();
        beeps();
        break;
    }
}

// Tool tips take markup when a text looks like it; a server's name must show as it stands.
QString plainTip(const QString& text)
{
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

} // namespace

void TZARN_START::ShowOsdText(const std::string& text)
{
    services_.osd->show(platform::toQt(text), kOsdPosition);
}

namespace {

// Text views answer each change of their text with layout work queued for the event loop.
// A refresh hands that work to them before it ends, so that refreshes run back to back (nested
// in other operations, or driven without the loop in between) leave nothing queued behind.
class SettleTextViews {
public:
    explicit SettleTextViews(std::initializer_list<QWidget*> views)
        : views_(views)
    {
    }
    ~SettleTextViews()
    {
        for (QWidget* view : views_)
            QCoreApplication::sendPostedEvents(view, QEvent::MetaCall);
    }
    SettleTextViews(const SettleTextViews&) = delete;
    SettleTextViews& operator=(const SettleTextViews&) = delete;

private:
    std::vector<QWidget*> views_;
};

// Replaces the whole text of a read-only view as one change without undo history: its layout,
// and so its scroll bars, change only when the size of the text does.
template <typename Fill>
void replaceText(QTextDocument* document, Fill fill)
{
    document->setUndoRedoEnabled(false);
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    fill(cursor);
    cursor.endEditBlock();
}

} // namespace

void TZARN_START::Button10Click()
{
    const SettleTextViews settle { Memo2, playernames };
    auto& s = state_;
    auto& f = s.statusfields;
    namespace fld = monitor::field;

    if (s.onlineenabled == 1) {
        s.refreshtarget = "OFP";
        ListBox1->clear();
        ListBox2->clear();
        f.fill(std::string());

        // The socket opens inside the exchange; an open failure is an exchange failure. The
        // reply view is filled once per refresh: nothing is drawn during the exchange, and
        // every fill of a text view leaves layout work queued for the event loop.
        const QString serverLine = platform::toQt(text(serverip) + ":" + text(Port) + "\r");
        std::string reply;
        try {
            reply = monitor::QueryServerStatus(*services_.udp, text(serverip), text(serverquery));
        } catch (const platform::NetworkError&) {
            // Handled here: the server shows as not responding and nothing else changes.
            replaceText(Memo2->document(), [&](QTextCursor& c) { c.insertText(serverLine); });
            reply.clear();
            setText(Label7, "Host : not responding?");
            s.missionstate = monitor::kNotResponding;
            Label8->clear();
            Label16->clear();
            changetrayiconClick();
            return;
        }

        // The reply view gets the key/value lines below, in one go.
        monitor::SplitStatusReply(reply, f, s.serveranswered);

        const auto rows = monitor::replyRows(f);
        QStringList keys, values, lines;
        for (const auto& row : rows) {
            keys << platform::toQt(row.key);
            values << platform::toQt(row.value);
            lines << platform::toQt(row.key + " : " + row.value);
        }
        ListBox1->addItems(keys);
        ListBox2->addItems(values);
        replaceText(Memo2->document(), [&](QTextCursor& c) { c.insertText(lines.join(QLatin1Char('\n'))); });

        setText(Label4, "Version :" + f[fld::version]);
        // Labels show their text plainly (no mnemonics, no markup), so "&" needs no escaping.
        setText(Label3, f[fld::mission]);
        setText(Label14, "Isle: " + f[fld::island]);
        setText(Label5, "/" + f[fld::maxPlayers]);
        setText(Label7, "Host :" + f[fld::hostname]);
        Label7->setToolTip(plainTip(platform::toQt(f[fld::hostname])));
        setText(Label6, "Addons :" + f[fld::addons]);
        setText(Label2, f[fld::players]);
        if (!f[fld::players].empty())
            s.playercount = static_cast<std::uint8_t>(platform::toInt(f[fld::players]) & 0xFF);
        setText(Label8, f[fld::state]);
        setText(Label16, f[fld::state]);
        setText(Label10, "OS :" + f[fld::os]);

        // Player list: plain text lines, the dead in red.
        const monitor::PlayerListing players = monitor::listPlayers(f);
        s.deadcount = players.dead;
        replaceText(playernames->document(), [&](QTextCursor& cursor) {
            bool first = true;
            for (const auto& line : players.lines) {
                QTextCharFormat format;
                format.setForeground(line.dead ? QColor(Qt::red) : QColor(Qt::black));
                if (!first)
                    cursor.insertBlock();
                cursor.insertText(platform::toQt(line.text), format);
                first = false;
            }
        });

        setText(Button16, std::to_string(players.listed));
        if (players.listed < SpinEdit1->value()) {
            setText(Label15, "not enought player");
            s.aloneflag = 1;
        } else {
            setText(Label15, "not alone. Join?");
            s.aloneflag = 0;
        }

        if (const monitor::MissionStateRow* row = monitor::findMissionState(f[fld::state])) {
            setText(Label8, std::string(row->label8));
            setText(Label16, std::string(row->label16));
            if (row->resetsMinuteClock) {
                s.stateseconds = 1;
                s.stateminutecount = 0;
                s.stateminutes.clear();
            }
            s.missionstatecaption = row->caption;
            if (row->code == "2")
                setText(mapname, "waiting...");
            s.missionstate = row->state;
            if (pcspeaker->isChecked())
                raiseAlarm(*this, row->alarm);
            if (OSD->isChecked()) {
                ShowOsdText(std::string(row->osdText));
                if (ended())
                    return; // a refresh run by a tick during the text started the game and ended
            }
            if (row->autoJoin && autojoin->isChecked()) {
                setBox(client, true);
                if (ended())
                    return; // the client box's own refresh joined and ended the launcher
                TryAutoJoin();
                if (ended())
                    return; // the game was started and the launcher is on its way out
            }
        }

        if (f[fld::presence].empty()) {
            if (OSD->isChecked()) {
                ShowOsdText("Not responding!");
                if (ended())
                    return;
            }
            setText(Label7, "Host : not responding?");
            s.missionstate = monitor::kNotResponding;
            Label8->clear();
        }

        setText(Label13, "/" + std::to_string(s.deadcount));
        changetrayiconClick();
    }

    caretToStart(playernames);
    UpdateMapPreview();
}
