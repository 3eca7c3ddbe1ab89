// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/tzarn_start.h"
#include "platform/gui/afterpaint.h"
#include "platform/gui/linux_services.h"
#include "platform/gui/windowlook.h"
#include "platform/replacejournal.h"
#include "platform/singleinstance.h"
#include "settings/serversettings.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// Benchmarks only (ZARN_EXIT_AT_FIRST_PAINT=1): the program ends as soon as its window has been
// painted and flushed for the first time, so a benchmark times start to first sight from outside.
bool exitAtFirstPaint()
{
    const char* value = std::getenv("ZARN_EXIT_AT_FIRST_PAINT");
    return value && std::string(value) == "1";
}

} // namespace

int main(int argc, char** argv)
{
    // "--code-page": which code page the 8-bit files and the Wine programs get, and why.
    if (launcher::printCodePageIfAsked(argc, argv))
        return 0;
    QApplication app(argc, argv);
    platform::useWindowLook();
    // The menu entry of the package, so that the desktop shows its name and icon for the window.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.zarnstart.ZarnStart"));
    // The program title; not a display name, which Qt would append to every window title.
    QApplication::setApplicationName(QStringLiteral("Zarn-Start v4.0.5.3b"));

    // One launcher per start folder: a second one hands its arguments to the first and ends.
    // Two on one folder would overwrite each other's options. The wait covers a launcher that
    // is ending, such as the one that has just started the updater.
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    std::error_code ec;
    platform::SingleInstance instance(std::filesystem::current_path(ec));
    const platform::SingleInstance::Outcome claim = instance.claim(arguments);
    switch (claim.claim) {
    case platform::SingleInstance::Claim::Primary:
        break;
    case platform::SingleInstance::Claim::HandedOver:
        std::printf("Zarn-Start already runs in this start folder: %s.\n", claim.message.c_str());
        return 0;
    case platform::SingleInstance::Claim::NoAnswer: {
        const std::string text = "Zarn-Start already runs in this start folder, but " + claim.message + ".";
        std::fprintf(stderr, "%s\n", text.c_str());
        // Started from the desktop menu, nobody reads standard error.
        QMessageBox::warning(nullptr, QStringLiteral("Zarn-Start"), QString::fromStdString(text));
        return 1;
    }
    case platform::SingleInstance::Claim::Unguarded:
        std::fprintf(
            stderr, "Zarn-Start: %s; a second launcher here would not be noticed.\n", claim.message.c_str());
        break;
    }

    platform::LinuxServices services;
    platform::recoverUpdateJournal(*services.services().paths); // an update a kill cut short
    TZARN_START window(services.services());
    window.afterFirstPaint();
    window.FormCreate();
    if (window.ended())
        return 0;
    std::unique_ptr<platform::AfterNextPaint> benchmarkEnd;
    if (exitAtFirstPaint())
        benchmarkEnd = std::make_unique<platform::AfterNextPaint>(&window, [&instance] {
            instance.release();
            std::fflush(nullptr);
            std::_Exit(0);
        });
    window.show();
    // "--browser": open the window "Servers" at once.
    if (arguments.contains(QStringLiteral("--browser")))
        window.findServersClick();
    // A later start on this folder: the window comes back from the tray as a click on the tray
    // icon brings it, and its arguments are taken as at a start.
    instance.setHandler([&window](const QStringList& more) {
        constexpr std::uint32_t leftButtonDown = 0x0201;
        window.entry([&] {
            window.TrayIconMessage(leftButtonDown);
            if (more.contains(QStringLiteral("--browser")))
                window.findServersClick();
        });
        return window.isVisible() && !window.isMinimized();
    });
    QObject::connect(&window, &TZARN_START::programEnded, &instance, &platform::SingleInstance::release);
    return QApplication::exec();
}
