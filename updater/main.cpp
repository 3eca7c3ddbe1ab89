// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gui/linux_services.h"
#include "platform/text.h"
#include "updater/tform1.h"

#include <QApplication>

#include <optional>
#include <string>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zarn_Updater"));

    const platform::LinuxServices services;

    std::optional<std::string> argument;
    if (argc > 1)
        argument = platform::fromQt(QString::fromLocal8Bit(argv[1]));

    updater::TForm1 form(updater::updaterServices(services.services()), argument);
    updater::endProgramWithWindow(app, form);
    form.FormCreate();
    if (form.ended())
        return 0;
    form.show();
    return app.exec();
}
