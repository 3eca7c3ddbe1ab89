// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/core/serversettings.h"
#include "platform/codepage.h"
#include "platform/gui/linux_services.h"
#include "platform/gui/windowlook.h"
#include "platform/text.h"
#include "updater/tform1.h"

#include <QApplication>

#include <optional>
#include <string>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    platform::useWindowLook();
    QApplication::setApplicationName(QStringLiteral("Zarn_Updater"));

    const platform::LinuxServices services;
    // The lists and version.txt are 8-bit text of the prefix's code page, or of the settings' one.
    const platform::Services& s = services.services();
    platform::setAnsiCodePage(platform::chooseAnsiCodePage(
        *s.registry, launcher::readServerSettings(s.paths->resolve(launcher::serverSettingsFile)).codePage));

    std::optional<std::string> argument;
    if (argc > 1)
        argument = std::string(argv[1]);

    updater::TForm1 form(updater::updaterServices(s), argument);
    updater::endProgramWithWindow(app, form);
    form.FormCreate();
    if (form.ended())
        return 0;
    form.show();
    return QApplication::exec();
}
