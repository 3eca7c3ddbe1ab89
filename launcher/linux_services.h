// SPDX-License-Identifier: GPL-3.0-or-later
// The Linux implementations of the platform services, owned together, as the launcher runs them.
#pragma once

#include "platform/gameprobe.h"
#include "platform/http.h"
#include "platform/messagebox.h"
#include "platform/osd.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/sound.h"
#include "platform/udp.h"
#include "platform/services.h"

class LinuxServices {
public:
    // messages: the message boxes to use instead of the Qt ones (kept by the caller); nullptr for
    // the Qt ones. Needs the QApplication to exist.
    explicit LinuxServices(platform::MessageBoxes* messages = nullptr);
    LinuxServices(const LinuxServices&) = delete;
    LinuxServices& operator=(const LinuxServices&) = delete;

    const platform::Services& services() const { return services_; }

private:
    platform::PathResolver paths_;
    platform::WineRegistry registry_;
    platform::LinuxProgramStarter programs_;
    platform::QtMessageBoxes messages_;
    platform::ProcGameProbe game_;
    platform::CurlHttpClient http_;
    platform::AlsaSound sound_;
    platform::PosixUdpExchange udp_;
    platform::OverlayDesktopText osd_;
    platform::Services services_;
};
