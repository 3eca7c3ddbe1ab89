// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/core/serversettings.h"
#include "platform/codepage.h"
#include "platform/http.h"
#include "platform/messagebox.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "updater/tform1.h"

#include <QApplication>

#include <optional>
#include <string>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zarn_Updater"));

    const platform::PathResolver paths = platform::PathResolver::fromEnvironment();
    // The lists and version.txt are 8-bit text of the prefix's code page, or of the settings' one.
    const platform::WineRegistry registry(paths.winePrefix());
    platform::setAnsiCodePage(platform::chooseAnsiCodePage(
        registry, launcher::readServerSettings(paths.resolve(launcher::serverSettingsFile)).codePage));
    platform::CurlHttpClient http;
    platform::QtMessageBoxes messages;
    platform::LinuxProgramStarter programs(paths);

    std::optional<std::string> argument;
    if (argc > 1)
        argument = std::string(argv[1]);

    updater::TForm1 form(updater::UpdaterServices{http, messages, programs, paths, {}, {}}, argument);
    updater::endProgramWithWindow(app, form);
    form.FormCreate();
    if (form.ended())
        return 0;
    form.show();
    return app.exec();
}
