// SPDX-License-Identifier: GPL-3.0-or-later
// The argument string, the option boxes' actions, and the starts of the game's programs.
#include "launcher/tzarn_start.h"

#include "launcher/gamestart/argstring.h"
#include "launcher/monitor/status_query.h"
#include "platform/gameprobe.h"
#include "platform/gui/messagebox.h"
#include "platform/process.h"
#include "platform/text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <system_error>

// Turns the option boxes and text fields into the game's command line and starts programs with it.
// umwandeln() is the hub: it gathers the controls into one ArgInputs, lets launcher::compose()
// build the strings and writes them to modstring, exefile and cmd. The single player start then
// reads modstring and exefile, so it calls umwandeln() first, and it starts nothing while a game
// window exists. exefile is both input and output here, so a name set before the call may come
// back changed.
void TZARN_START::umwandeln()
{
    launcher::ArgInputs in;
    in.nosplash = nosplash->isChecked();
    in.addmod = addmod->isChecked();
    in.window = window->isChecked();
    in.server = Server->isChecked();
    in.dplay = dplay->isChecked();
    in.nosound = nosound->isChecked();
    in.nomap = nomap->isChecked();
    in.tl = TL->isChecked();
    in.client = client->isChecked();
    in.localplay = state_.localplay != 0;
    in.mods = text(mods);
    in.configfile = text(configfile);
    in.port = text(Port);
    // A query port written after the host ("host:2403") is not part of the game's address.
    in.serverip = monitor::statusTarget(text(serverip)).host;
    in.srvpasswd = text(srvpasswd);
    in.exefile = text(exefile);
    const launcher::Composed out = launcher::compose(in);
    setText(modstring, out.modstring);
    setText(exefile, out.exefile);
    setText(cmd, out.cmd);
}

void TZARN_START::ServerClick()
{
    if (Server->isChecked()) {
        setBox(client, false);
        setBox(window, false);
        setBox(TL, false);
        setBox(nosplash, false);
    } else {
        setBox(nosplash, true);
    }
    // Has to run before umwandeln(): it rewrites mods and the addmod box from the ticked folders,
    // and umwandeln() reads both.
    Button2Click();
    umwandeln();
}

void TZARN_START::ResistanceClick()
{
    setText(exefile, Resistance->isChecked() ? "FlashpointResistance.exe" : "OperationFlashpoint.exe");
    umwandeln();
}

void TZARN_START::shutdownClick() { Button1->setText(QStringLiteral("Start single player")); }

void TZARN_START::ComboBox1Change(int index)
{
    // Qt passes -1 when the box has no current entry; exefile then keeps its text.
    if (index < 0 || index >= ComboBox1->count())
        return;
    setText(exefile, platform::fromQt(ComboBox1->itemText(index)));
}

void TZARN_START::Button12Click() { state_.gamerunning = services_.game->gameWindowExists() ? "1" : "0"; }

void TZARN_START::startGame(const std::string& file, const std::string& params)
{
    // A refused start is not reported and the launcher goes on as if it had started, except
    // when Wine cannot start the game here: that is said, with what mends it.
    services_.programs->shellExecute("", file, params, text(path), platform::SW_SHOWNORMAL);
    if (const std::string problem = services_.programs->lastWineProblem(); !problem.empty())
        services_.messages->showError(QString::fromStdString(problem));
}

void TZARN_START::Button1Click()
{
    // Set before umwandeln(), which hands localplay to compose(); set afterwards, it would miss
    // this start's strings.
    state_.localplay = 1;
    umwandeln();
    Button12Click();
    // With a game already running the click ends here: nothing is saved or started and the window
    // stays, though the strings have been rebuilt.
    if (state_.gamerunning != "0")
        return;
    if (Server->isChecked()) {
        startGame("OFPR_Server.exe", text(modstring));
    } else {
        Speichern();
        const std::string game = text(ComboBox1);
        // ComboBox1 only decides whether a start takes place; the file itself comes from exefile,
        // as umwandeln() left it.
        if (game == "FlashpointResistance.exe" || game == "OperationFlashpoint.exe")
            startGame(text(path) + "\\" + text(exefile), text(modstring));
    }
    if (shutdown->isChecked())
        endProgram();
    else
        minimizeApplication();
}

void TZARN_START::Button3Click()
{
    Speichern();
    const std::string game = text(path);
    std::error_code ec;
    // The error_code overload does not throw for a missing or unreadable folder. Such a case
    // counts as "not there" and selects the second file name.
    const bool preferences
        = std::filesystem::is_regular_file(native(game + "\\FlashpointPreferences.exe"), ec);
    startGame(game + (preferences ? "\\FlashpointPreferences.exe" : "\\OPFLASHPREFERENCES.EXE"), "");
}
