// SPDX-License-Identifier: GPL-3.0-or-later
// "Find servers": the window "Servers" and what its picks do in the main window.
#include "launcher/browser/readiness.h"
#include "launcher/browser/ui/tservers.h"
#include "launcher/core/ascii.h"
#include "launcher/core/serversettings.h"
#include "launcher/gamestart/modlist.h"
#include "launcher/options/options.h"
#include "launcher/tzarn_start.h"
#include "platform/gui/messagebox.h"
#include "platform/text.h"
#include "platform/textfile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>

#include <filesystem>
#include <optional>

namespace {

// Read again for every refresh, not taken from the start-up's copy: an edit of servers.ini
// applies from the next Refresh on, without a restart of the launcher.
browser::ScanSettings scanSettings(const TZARN_START& w)
{
    browser::ScanSettings out;
    out.servers = launcher::readServerSettings(w.native(w.startDir() + "\\" + launcher::serverSettingsFile));
    return out;
}

std::vector<browser::ServerAddress> ownServers(const TZARN_START& w)
{
    const std::filesystem::path file = w.native(w.startDir() + launcher::serverListFile);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return {};
    return browser::parseOwnServers(platform::readLines(file));
}

// The server goes into the server box as if typed there and confirmed with Enter, its game port
// (the one it reports, else the one below its query port) into the port field.
void enterServer(TZARN_START& w, const browser::ServerRow& row)
{
    const std::optional<int> reported = launcher::portNumber(row.hostport);
    const int gamePort = reported && *reported > 0 ? *reported : row.address.queryPort - 1;
    TZARN_START::setText(w.Port, std::to_string(gamePort));
    TZARN_START::setText(w.serverip, row.address.serverBoxText());
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(w.serverip, &enter);
}

// The server as entered; then the main window refreshes for it.
void watchServer(TZARN_START& w, const browser::ServerRow& row)
{
    enterServer(w, row);
    w.entry([&w] { w.Button10Click(); });
}

std::vector<bool> marks(const TZARN_START& w)
{
    std::vector<bool> out;
    out.reserve(static_cast<std::size_t>(w.CheckListBox1->count()));
    for (int i = 0; i < w.CheckListBox1->count(); ++i)
        out.push_back(w.mark(i));
    return out;
}

// Picks the server as the box's list does (client mode, prepared to join, one refresh, its mod
// file), ticks its mods for it, says what is missing, and joins through Connect.
void joinServer(TZARN_START& w, TServers& window, const browser::ServerRow& row)
{
    enterServer(w, row);
    if (w.ended())
        return;
    w.entry([&] {
        w.serveripSelect();
        if (w.ended())
            return;
        const std::vector<std::string> names = w.modNames();
        const browser::Readiness ready
            = browser::checkReadiness(row.mods, row.equalModRequired, names, marks(w));
        const std::vector<bool> wanted = browser::joinMarks(ready, marks(w));
        for (std::size_t i = 0; i < wanted.size(); ++i)
            w.setMark(static_cast<int>(i), wanted[i]);
        // As the player's own ticks: the server's mod file follows, when its text can name one.
        if (launcher::serverModFileName(TZARN_START::text(w.serverip)))
            w.CheckListBox1ClickCheck(nullptr);
        else {
            w.Button2Click();
            w.umwandeln();
        }
        if (!ready.ready()) {
            const std::string message = browser::readinessMessage(ready, names);
            window.setStatus(platform::toQt(message));
            const int answer = w.services().messages->messageBox(&window,
                platform::toQt(message + "\r\n\r\nJoin anyway?"), QStringLiteral("Servers"),
                platform::MB_YESNO | platform::MB_ICONWARNING | platform::MB_DEFBUTTON2);
            if (answer != platform::IDYES)
                return;
        }
        w.Button11Click();
    });
}

} // namespace

void TZARN_START::findServersClick()
{
    if (!servers) {
        servers = new TServers(services_.http, this);
        servers->settings = [this] { return scanSettings(*this); };
        servers->ownServers = [this] { return ownServers(*this); };
        servers->modFolders = [this] { return modNames(); };
        servers->watch = [this](const browser::ServerRow& row) { watchServer(*this, row); };
        servers->join = [this](const browser::ServerRow& row) { joinServer(*this, *servers, row); };
    }
    servers->show();
    servers->raise();
    servers->activateWindow();
    if (!servers->scan().running())
        servers->refresh();
}
