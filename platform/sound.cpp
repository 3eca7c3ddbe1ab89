// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sound.h"

#include "platform/byteorder.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <numbers>

namespace platform {

namespace {

    // ALSA is opened at the first sound, not at the start: the launcher mostly plays none, and
    // loading the library delayed the first sight of its window. ALSA's soname has been
    // libasound.so.2 for as long as its current interface has existed.
    struct Alsa {
        int (*pcmOpen)(snd_pcm_t**, const char*, snd_pcm_stream_t, int) = nullptr;
        int (*pcmSetParams)(snd_pcm_t*, snd_pcm_format_t, snd_pcm_access_t, unsigned, unsigned, int, unsigned)
            = nullptr;
        int (*pcmClose)(snd_pcm_t*) = nullptr;
        int (*pcmDrain)(snd_pcm_t*) = nullptr;
        snd_pcm_sframes_t (*pcmWritei)(snd_pcm_t*, const void*, snd_pcm_uframes_t) = nullptr;
        int (*pcmRecover)(snd_pcm_t*, int, int) = nullptr;
        int (*setErrorHandler)(snd_lib_error_handler_t) = nullptr;
        bool ok = false;
    };

    void quietAlsa(
        const char* /*file*/, int /*line*/, const char* /*function*/, int /*err*/, const char* /*fmt*/, ...)
    {
    }

    template <typename F> void find(void* lib, const char* name, F& out, bool& ok)
    {
        out = reinterpret_cast<F>(::dlsym(lib, name));
        ok = ok && out != nullptr;
    }

    // The library, opened once by whichever thread plays first; not ok when it cannot be had
    // (the sound is then silent, as without a device).
    const Alsa& alsa()
    {
        static const Alsa loaded = [] {
            Alsa a;
            void* lib = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
            if (!lib)
                return a;
            a.ok = true;
            find(lib, "snd_pcm_open", a.pcmOpen, a.ok);
            find(lib, "snd_pcm_set_params", a.pcmSetParams, a.ok);
            find(lib, "snd_pcm_close", a.pcmClose, a.ok);
            find(lib, "snd_pcm_drain", a.pcmDrain, a.ok);
            find(lib, "snd_pcm_writei", a.pcmWritei, a.ok);
            find(lib, "snd_pcm_recover", a.pcmRecover, a.ok);
            find(lib, "snd_lib_error_set_handler", a.setErrorHandler, a.ok);
            // ALSA reports a missing or busy device on standard error each time; the alarm is
            // silent then, and the launcher has nothing to add.
            if (a.ok)
                a.setErrorHandler(quietAlsa);
            return a;
        }();
        return loaded;
    }

    constexpr int kMinFrequency = 37;
    constexpr int kMaxFrequency = 32767;

    // One open playback stream on the default device; closed (after draining) with the object.
    class Pcm {
    public:
        Pcm(unsigned channels, unsigned rate, snd_pcm_format_t format)
            : alsa_(alsa())
        {
            if (!alsa_.ok || alsa_.pcmOpen(&pcm_, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) {
                pcm_ = nullptr;
                return;
            }
            if (alsa_.pcmSetParams(pcm_, format, SND_PCM_ACCESS_RW_INTERLEAVED, channels, rate, 1, 100000)
                < 0) {
                alsa_.pcmClose(pcm_);
                pcm_ = nullptr;
            }
            frameBytes_ = std::size_t { channels } * (format == SND_PCM_FORMAT_U8 ? 1 : 2);
        }
        ~Pcm()
        {
            if (pcm_) {
                alsa_.pcmDrain(pcm_);
                alsa_.pcmClose(pcm_);
            }
        }
        Pcm(const Pcm&) = delete;
        Pcm& operator=(const Pcm&) = delete;
        bool ok() const { return pcm_ != nullptr; }

        // Writes whole frames; false when the device gave up.
        bool write(const std::uint8_t* data, std::size_t frames)
        {
            while (frames > 0) {
                snd_pcm_sframes_t n = alsa_.pcmWritei(pcm_, data, frames);
                if (n == -EAGAIN)
                    continue;
                if (n < 0) {
                    n = alsa_.pcmRecover(pcm_, static_cast<int>(n), 1);
                    if (n < 0)
                        return false;
                    continue;
                }
                data += static_cast<std::size_t>(n) * frameBytes_;
                frames -= static_cast<std::size_t>(n);
            }
            return true;
        }

    private:
        const Alsa& alsa_;
        snd_pcm_t* pcm_ = nullptr;
        std::size_t frameBytes_ = 2;
    };

} // namespace

bool readWave(const std::filesystem::path& file, WaveData& out)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    char head[12];
    if (!in.read(head, 12) || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
        return false;
    bool haveFormat = false;
    char chunk[8];
    while (in.read(chunk, 8)) {
        const std::uint32_t size = le32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // A format block is a few dozen bytes; a huge size field is a broken file.
            if (size < 16 || size > 4096)
                return false;
            std::string fmt(size, '\0');
            if (!in.read(fmt.data(), size))
                return false;
            const std::uint16_t tag = le16(fmt.data());
            out.channels = le16(fmt.data() + 2);
            out.rate = le32(fmt.data() + 4);
            out.bitsPerSample = le16(fmt.data() + 14);
            // 0xFFFE (extensible) carries plain PCM as well when its bit depth is one we play.
            if ((tag != 1 && tag != 0xFFFE) || (out.bitsPerSample != 8 && out.bitsPerSample != 16)
                || out.channels == 0 || out.channels > 8 || out.rate == 0)
                return false;
            haveFormat = true;
            if (size & 1)
                in.seekg(1, std::ios::cur);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat)
                return false;
            // A size field beyond the end of the file is not trusted for the allocation.
            std::error_code ec;
            const auto fileSize = std::filesystem::file_size(file, ec);
            const auto here = static_cast<std::uintmax_t>(in.tellg());
            const std::uintmax_t avail = ec || fileSize < here ? 0 : fileSize - here;
            out.samples.resize(static_cast<std::size_t>(std::min<std::uintmax_t>(size, avail)));
            in.read(reinterpret_cast<char*>(out.samples.data()),
                static_cast<std::streamsize>(out.samples.size()));
            out.samples.resize(static_cast<std::size_t>(in.gcount())); // a cut-off file plays what it has
            const std::size_t frame = std::size_t { out.channels } * (out.bitsPerSample / 8);
            out.samples.resize(out.samples.size() / frame * frame);
            return true;
        } else {
            in.seekg(size + (size & 1), std::ios::cur);
        }
    }
    return false;
}

AlsaSound::AlsaSound() = default;

AlsaSound::~AlsaSound()
{
    stopping_ = true;
    std::lock_guard lock(mutex_);
    for (Player& p : players_)
        p.thread.join();
}

void AlsaSound::beep(int frequency, int durationMs)
{
    if (durationMs <= 0 || frequency < kMinFrequency || frequency > kMaxFrequency)
        return;
    Pcm pcm(1, kToneRate, SND_PCM_FORMAT_S16_LE);
    if (!pcm.ok())
        return; // no sound device: the alarm is silent, the launcher goes on
    const std::size_t frames = static_cast<std::size_t>(durationMs) * kToneRate / 1000;
    const double step = 2.0 * std::numbers::pi * frequency / kToneRate;
    // Short ramps at both ends keep the speaker from clicking; the length stays exact.
    const std::size_t ramp = std::min<std::size_t>(kToneRate / 200, frames / 2);
    // Made and written in blocks, so a long tone from the settings file needs no more memory.
    std::vector<std::int16_t> block(4096);
    for (std::size_t at = 0; at < frames; at += block.size()) {
        const std::size_t n = std::min(block.size(), frames - at);
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t i = at + k;
            double gain = 1.0;
            if (i < ramp)
                gain = static_cast<double>(i) / static_cast<double>(ramp);
            else if (frames - i <= ramp)
                gain = static_cast<double>(frames - i - 1) / static_cast<double>(ramp);
            block[k] = static_cast<std::int16_t>(
                std::lround(12000.0 * gain * std::sin(step * static_cast<double>(i))));
        }
        if (!pcm.write(reinterpret_cast<const std::uint8_t*>(block.data()), n))
            break;
    }
    // Draining in the destructor holds the caller until the last sample has been played.
}

void AlsaSound::playWave(const std::filesystem::path& file)
{
    auto wave = std::make_shared<WaveData>();
    if (!readWave(file, *wave))
        return;
    reapFinished();
    std::lock_guard lock(mutex_);
    Player& player = players_.emplace_back();
    player.thread = std::thread([this, wave, &player] {
        {
            Pcm pcm(wave->channels, wave->rate,
                wave->bitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE);
            if (pcm.ok()) {
                const std::size_t frameBytes = std::size_t { wave->channels } * (wave->bitsPerSample / 8);
                const std::size_t total = wave->samples.size() / frameBytes;
                // Small pieces so that a stop is quick; at least one frame, or a low rate never ends.
                const std::size_t chunk = std::max<std::size_t>(1, wave->rate / 20);
                for (std::size_t at = 0; at < total && !stopping_; at += chunk) {
                    const std::size_t n = std::min(chunk, total - at);
                    if (!pcm.write(wave->samples.data() + at * frameBytes, n))
                        break;
                }
            }
        }
        player.done = true;
    });
}

void AlsaSound::reapFinished()
{
    std::lock_guard lock(mutex_);
    for (auto it = players_.begin(); it != players_.end();) {
        if (it->done) {
            it->thread.join();
            it = players_.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace platform
