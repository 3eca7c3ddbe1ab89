// SPDX-License-Identifier: GPL-3.0-or-later
#include "missionsearch/tform1.h"
#include "platform/gui/messagebox.h"
#include "platform/gui/windowlook.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/winelocale.h"
#include "settings/serversettings.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// For benchmarks only (TROVEL_BENCH_KEY=text): types the text's last character into the search
// box as a key, then ends the program as soon as the window has painted the lists for it, and
// prints how many rows each list shows, so that a benchmark times what a player waits for.
class BenchKey : public QObject {
public:
    BenchKey(TForm1& form, const QString& text)
        : form_(form)
    {
        form.Edit1->setText(text.left(text.size() - 1));
        const QString last = text.right(1);
        const int key = last.isEmpty() ? int { Qt::Key_Shift } : int { last.at(0).toUpper().unicode() };
        form.Edit1->installEventFilter(this);
        QCoreApplication::postEvent(form.Edit1, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, last));
        QCoreApplication::postEvent(form.Edit1, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, last));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The form searches right after this filter; the window's next paint shows the lists.
        if (watched == form_.Edit1 && event->type() == QEvent::KeyRelease) {
            form_.Edit1->removeEventFilter(this);
            form_.installEventFilter(this);
        } else if (watched == &form_ && event->type() == QEvent::UpdateRequest) {
            form_.removeEventFilter(this);
            QCoreApplication::sendEvent(&form_, event); // paints and flushes the window
            std::fprintf(stderr, "rows %d %d\n", form_.ListBox2->model()->rowCount(),
                form_.ListBox1->model()->rowCount());
            std::fflush(stderr);
            std::_Exit(0);
        }
        return false;
    }

private:
    TForm1& form_;
};

} // namespace

int main(int argc, char** argv)
{
    // "--code-page": which code page the 8-bit files and the Wine programs get, and why.
    if (launcher::printCodePageIfAsked(argc, argv))
        return 0;
    // The two folders are read on threads of their own; an arena for each would stay mapped and
    // touched for the program's life after a read of a few milliseconds.
    mallopt(M_ARENA_MAX, 1);
    // Only the services the window uses: the others (sound, tray, D-Bus, HTTP) would load and
    // start what a mission search never needs.
    const platform::PathResolver paths = platform::PathResolver::fromEnvironment();
    const platform::WineRegistry registry(paths.winePrefix());
    std::unique_ptr<MissionFolders> folders = prefetchMissionFolders(registry, paths);
    QApplication app(argc, argv);
    platform::useWindowLook();
    // The menu entry of the package, so that the desktop shows its name and icon for the window.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.zarnstart.Trovel"));
    QApplication::setApplicationName(QStringLiteral("Trovel"));
    const platform::SystemLocales locales;
    platform::LinuxProgramStarter programs(paths, &locales);
    platform::QtMessageBoxes messages;
    // Its lists of missions and islands are 8-bit text, as the launcher's are.
    launcher::readServerSettingsAndCodePage(locales, paths.resolve(launcher::serverSettingsFile));
    TForm1 form({ registry, paths, programs, messages, {} }, nullptr, std::move(folders));
    form.show();
    std::unique_ptr<BenchKey> bench;
    if (qEnvironmentVariableIsSet("TROVEL_BENCH_KEY"))
        bench = std::make_unique<BenchKey>(form, qEnvironmentVariable("TROVEL_BENCH_KEY"));
    return QApplication::exec();
}
