// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/core/serversettings.h"
#include "missionsearch/tform1.h"
#include "platform/codepage.h"
#include "platform/messagebox.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/registry.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Trovel"));
    const platform::PathResolver paths = platform::PathResolver::fromEnvironment();
    const platform::WineRegistry registry(paths.winePrefix());
    platform::setAnsiCodePage(platform::chooseAnsiCodePage(
        registry, launcher::readServerSettings(paths.resolve(launcher::serverSettingsFile)).codePage));
    platform::LinuxProgramStarter programs(paths);
    platform::QtMessageBoxes messages;
    TForm1 form(TrovelServices{registry, paths, programs, messages, {}});
    form.show();
    return app.exec();
}
