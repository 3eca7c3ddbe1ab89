// SPDX-License-Identifier: GPL-3.0-or-later
// Saving and loading the options, the sound settings, the window position and the server list.
#include "launcher/options/options.h"
#include "launcher/tzarn_start.h"

#include "platform/errors.h"
#include "platform/gui/messagebox.h"
#include "platform/text.h"
#include "platform/textfile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <system_error>

namespace fs = std::filesystem;

namespace {

bool fileExists(const fs::path& p)
{
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

} // namespace

void TZARN_START::Speichern()
{
    launcher::OptionsRecord r;
    const QCheckBox* boxes[launcher::FlagCount]
        = { Server, client, Resistance, addmod, nosplash, window, nosound, TL, shutdown, nomap };
    for (int i = 0; i < launcher::FlagCount; ++i)
        r.flags[static_cast<std::size_t>(i)] = boxes[i]->isChecked();
    r.threshold = platform::fromQt(SpinEdit1->cleanText());
    r.thresholdValue = SpinEdit1->value();
    r.anzahl = text(anzahl);
    r.path = text(path);
    r.exefile = text(exefile);
    r.modstring = text(modstring);
    r.cmd = text(cmd);
    r.mods = text(mods);
    r.serverip = text(serverip);
    r.port = text(Port);
    r.configfile = text(configfile);
    r.srvpasswd = text(srvpasswd);
    r.expanded = text(Button21) != launcher::collapsedCaption;
    r.savewindowposition = savewindowposition->isChecked();
    // The place of the client area, which Timer4 puts back (see there).
    r.left = geometry().x();
    r.top = geometry().y();
    r.pcspeakeron = pcspeakeron->isChecked();

    // The file is replaced whole or not at all; a failed save is not reported, and then the
    // mod marks are not written either.
    try {
        platform::writeLinesAtomic(native(startDir() + launcher::optionsFile), launcher::optionsLines(r));
    } catch (const platform::IoError&) {
        return;
    }
    if (client->isChecked())
        return;
    std::vector<std::string> marks;
    marks.reserve(static_cast<std::size_t>(CheckListBox1->count()));
    for (int i = 0; i < CheckListBox1->count(); ++i)
        marks.push_back(mark(i) ? "1" : "0");
    try {
        platform::writeLinesAtomic(native(startDir() + launcher::modMarksFile), marks);
    } catch (const platform::IoError&) {
    }
}

void TZARN_START::Laden()
{
    const fs::path file = native(startDir() + launcher::optionsFile);
    auto& table = state_.optionlines;
    try {
        table = launcher::optionLinesTable(platform::readLines(file));
    } catch (const platform::IoError&) {
        table = {};
    }

    {
        platform::TextReader in(file);
        QCheckBox* boxes[launcher::FlagCount]
            = { Server, client, Resistance, addmod, nosplash, window, nosound, TL, shutdown, nomap };
        for (QCheckBox* b : boxes)
            setBox(b, in.readLine() == "1");
        const std::string threshold = in.readLine();
        SpinEdit1->setValue(threshold.empty() ? 3 : platform::toInt(threshold)); // the box clamps to 1..30
        setBox(autojoin, false);
        in.readLine();
        in.readLine();
        const std::string game = in.readLine();
        if (game.empty())
            ComboBox1->setEditText(QStringLiteral("SELECT GAME"));
        else
            setText(ComboBox1, game);
        setText(exefile, game);
    }

    setText(serverip, launcher::optionLine(table, 18));
    setText(Port, launcher::optionLine(table, 19));
    setText(configfile, launcher::optionLine(table, 20));
    if (launcher::optionLine(table, 21) == "1")
        Button21Click();
    if (launcher::optionLine(table, 24) == "1")
        setBox(savewindowposition, true);
    if (launcher::optionLine(table, 25) == "1")
        setBox(pcspeakeron, true);

    const fs::path sound = native(startDir() + launcher::soundFile);
    if (!fileExists(sound))
        return;
    std::vector<std::string> lines;
    try {
        lines = platform::readLines(sound);
    } catch (const platform::IoError&) {
        // A file that cannot be read is replaced even when the user may not write it either.
        platform::writeLinesAtomic(sound, launcher::defaultSoundLines(), platform::ReadOnlyFile::Replaced);
        // The rewrite keeps the mode of the file it replaces; a file that could not be read
        // must become readable, or the defaults would never be read back.
        std::error_code ec;
        fs::permissions(sound, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
        return;
    }
    lines.resize(3);
    state_.alarmsoundfile = lines[0];
    state_.beepfrequency = lines[1];
    state_.beepduration = lines[2];
}

void TZARN_START::Timer4Timer()
{
    Timer4->stop();
    const launcher::WindowPlace place = launcher::savedWindowPlace(
        launcher::optionLine(state_.optionlines, 22), launcher::optionLine(state_.optionlines, 23));
    // The client area goes back where it was. At this first tick a window manager may not have
    // framed the window yet (the frame offset is then zero and the place asked for is the client
    // area's); a place kept for the frame would creep up by the title bar at every start.
    const QPoint frameOffset = geometry().topLeft() - pos();
    if (place.setLeft)
        move(place.left - frameOffset.x(), y());
    if (place.setTop)
        move(x(), place.top - frameOffset.y());
}

namespace {

void writeServerList(const fs::path& file, const QComboBox* box)
{
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(box->count()));
    for (int i = 0; i < box->count(); ++i)
        lines.push_back(platform::fromQt(box->itemText(i)));
    platform::writeLinesAtomic(file, lines);
}

} // namespace

void TZARN_START::Button6Click()
{
    const fs::path file = native(startDir() + launcher::serverListFile);
    if (!fileExists(file))
        return;
    std::vector<std::string> lines;
    try {
        platform::TextReader in(file);
        do
            lines.push_back(in.readLine());
        while (!in.eof());
    } catch (const platform::IoError&) {
        platform::writeLinesAtomic(file, {});
        return;
    }
    // Adding items must not replace the text the options gave the box.
    const QString shown = serverip->currentText();
    for (const std::string& line : lines)
        serverip->addItem(platform::toQt(line));
    serverip->setEditText(shown);
}

void TZARN_START::serveripKeyPress(char& key)
{
    // Tab moves the focus on; it types nothing into the box.
    if (key == '\t')
        return;
    const std::string current = text(serverip);
    if (key == '\r' && launcher::addsServer(current)) {
        serverip->addItem(platform::toQt(current));
        serverip->setEditText(platform::toQt(current));
    }
    writeServerList(native(startDir() + launcher::serverListFile), serverip);
    setText(Label7, "Host: ");
    setText(mapname, "Map: ");
    Button2Click();
    state_.localplay = 0;
    umwandeln();
}

void TZARN_START::Button5Click()
{
    const int answer = services_.messages->messageBox(nullptr, QStringLiteral("Delete server ?"),
        QStringLiteral("Warning"),
        platform::MB_YESNO | platform::MB_ICONINFORMATION | platform::MB_DEFBUTTON2);
    if (answer != platform::IDYES)
        return;
    // Only an entry picked from the list is chosen, and only while the text is the one the
    // pick gave it.
    const QString shown = serverip->currentText();
    const int chosen = pickedServer_;
    if (chosen >= 0 && chosen < serverip->count() && serverip->itemText(chosen) == shown) {
        serverip->removeItem(chosen);
        serverip->setEditText(shown);
    }
    pickedServer_ = -1;
    writeServerList(native(startDir() + launcher::serverListFile), serverip);
    serverip->lineEdit()->setCursorPosition(1);
    serverip->setFocus();
}
