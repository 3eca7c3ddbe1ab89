// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/linux_services.h"
#include "launcher/tzarn_start.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The program title; not a display name, which Qt would append to every window title.
    QApplication::setApplicationName(QStringLiteral("Zarn-Start v4.0.5.3b"));

    LinuxServices services;
    TZARN_START window(services.services());
    window.FormCreate();
    if (window.ended())
        return 0;
    window.createSecondaryWindowsWhenShown();
    window.show();
    // "--browser": open the window "Servers" at once.
    if (QCoreApplication::arguments().contains(QStringLiteral("--browser")))
        window.findServersClick();
    return app.exec();
}
