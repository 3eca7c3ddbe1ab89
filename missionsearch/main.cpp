// SPDX-License-Identifier: GPL-3.0-or-later
#include "missionsearch/tform1.h"
#include "platform/messagebox.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/windowlook.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    platform::useWindowLook();
    // The menu entry of the package, so that the desktop shows its name and icon for the window.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.zarnstart.Trovel"));
    QApplication::setApplicationName(QStringLiteral("Trovel"));
    const platform::PathResolver paths = platform::PathResolver::fromEnvironment();
    const platform::WineRegistry registry(paths.winePrefix());
    platform::LinuxProgramStarter programs(paths);
    platform::QtMessageBoxes messages;
    TForm1 form(TrovelServices{registry, paths, programs, messages, {}});
    form.show();
    return app.exec();
}
