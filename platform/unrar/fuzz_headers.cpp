// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target for the header reader: the input is taken as an archive and listed with its
// comments, and its first bytes are also fed to the block parsers directly.
#include "platform/unrar/format.h"
#include "platform/unrar/unrar.h"

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace unrar;

namespace {

// The same input goes through two paths: parsers() hands the raw bytes to the block parsers, then
// the entry point saves them to a file and walks it through the public list interface. This
// callback serves the second path, letting data pass and answering -1 to every other message, so a
// password request counts as refused.
int stop(unsigned msg, std::intptr_t, std::intptr_t, std::intptr_t) { return msg == UCM_PROCESSDATA ? 0 : -1; }

void parsers(std::string_view b)
{
    // Separate try blocks let input rejected here still reach the later parsers; exceptions other
    // than RarError escape and are reported as crashes.
    try {
        parseRar4File(b);
    } catch (const RarError&) {
    }
    try {
        const Rar5Header h = parseRar5Common(b);
        parseRar5File(b, h);
    } catch (const RarError&) {
    }
    try {
        const Rar5Header h = parseRar5Common(b);
        parseRar5Main(b, h);
        parseRar5CryptHeader(b, h);
    } catch (const RarError&) {
    }
    parseOldComment(b);
    // A single byte splits into an empty 8-bit name and one encoded byte.
    if (!b.empty())
        decodeRar4UnicodeName(b.substr(0, b.size() / 2), b.substr(b.size() / 2));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    parsers(bytes);

    // The process id keeps parallel runs apart, and "wb" truncates the previous input.
    static const std::string path = "/tmp/zarn-fuzz-" + std::to_string(::getpid()) + ".rar";
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    std::vector<char> cmt(16384);
    RAROpenArchiveDataEx d{};
    d.ArcName = path.c_str();
    d.OpenMode = RAR_OM_LIST;
    d.CmtBuf = cmt.data();
    d.CmtBufSize = unsigned(cmt.size());
    d.Callback = stop;
    HANDLE h = RAROpenArchiveEx(&d);
    if (!h)
        return 0;
    auto hd = std::make_unique<RARHeaderDataEx>();
    std::vector<char> fc(16384);
    // The bound ends the listing even if the headers never do.
    for (int i = 0; i < 1000; ++i) {
        *hd = RARHeaderDataEx{};
        hd->CmtBuf = fc.data();
        hd->CmtBufSize = unsigned(fc.size());
        if (RARReadHeaderEx(h, hd.get()) != 0)
            break;
        if (RARProcessFile(h, RAR_SKIP, nullptr, nullptr) != 0)
            break;
    }
    RARCloseArchive(h);
    return 0;
}
