// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/http.h"
#include "platform/messagebox.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/windowlook.h"
#include "updater/tform1.h"

#include <QApplication>

#include <optional>
#include <string>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    platform::useWindowLook();
    QApplication::setApplicationName(QStringLiteral("Zarn_Updater"));

    const platform::PathResolver paths = platform::PathResolver::fromEnvironment();
    platform::CurlHttpClient http;
    platform::QtMessageBoxes messages;
    platform::LinuxProgramStarter programs(paths);

    std::optional<std::string> argument;
    if (argc > 1)
        argument = platform::fromQt(QString::fromLocal8Bit(argv[1]));

    updater::TForm1 form(updater::UpdaterServices{http, messages, programs, paths, {}, {}}, argument);
    updater::endProgramWithWindow(app, form);
    form.FormCreate();
    if (form.ended())
        return 0;
    form.show();
    return app.exec();
}
