// SPDX-License-Identifier: GPL-3.0-or-later
#include "missionsearch/tform1.h"
#include "platform/gui/linux_services.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Trovel"));
    const platform::LinuxServices services;
    TForm1 form(trovelServices(services.services()));
    form.show();
    return app.exec();
}
