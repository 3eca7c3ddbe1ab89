// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target for the header reader: the input is taken as an archive and listed with its
// comments, its members are tested (so the decoders see its data), and its first bytes are
// also fed to the block parsers directly.
#include "platform/unrar/format.h"
#include "platform/unrar/unrar.h"

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace unrar;

namespace {

int stop(unsigned msg, std::intptr_t /*userData*/, std::intptr_t /*p1*/, std::intptr_t /*p2*/)
{
    return msg == UCM_PROCESSDATA ? 0 : -1;
}

// Gives one password once, so encrypted data is decrypted and decoded too.
int answer(unsigned msg, std::intptr_t user, std::intptr_t p1, std::intptr_t p2)
{
    if (msg != UCM_NEEDPASSWORD)
        return msg == UCM_PROCESSDATA ? 0 : -1;
    int& asked = *reinterpret_cast<int*>(user);
    if (asked++ > 0 || p2 < 9)
        return -1;
    std::snprintf(reinterpret_cast<char*>(p1), std::size_t(p2), "password");
    return 0;
}

// Opens the archive for extraction and tests every member: the data reaches the decoders.
void testMembers(const std::string& path)
{
    int asked = 0;
    RAROpenArchiveDataEx d {};
    d.ArcName = path.c_str();
    d.OpenMode = RAR_OM_EXTRACT;
    HANDLE h = RAROpenArchiveEx(&d);
    if (!h)
        return;
    RARSetCallback(h, answer, reinterpret_cast<std::intptr_t>(&asked));
    RARHeaderData hd {};
    for (int i = 0; i < 100 && RARReadHeader(h, &hd) == 0; ++i)
        if (RARProcessFile(h, RAR_TEST, nullptr, nullptr) != 0)
            break;
    RARCloseArchive(h);
}

void parsers(std::string_view b)
{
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
    if (!b.empty())
        decodeRar4UnicodeName(b.substr(0, b.size() / 2), b.substr(b.size() / 2));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    parsers(bytes);

    static const std::string path = "/tmp/zarn-fuzz-" + std::to_string(::getpid()) + ".rar";
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    std::vector<char> cmt(16384);
    RAROpenArchiveDataEx d {};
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
    for (int i = 0; i < 1000; ++i) {
        *hd = RARHeaderDataEx {};
        hd->CmtBuf = fc.data();
        hd->CmtBufSize = unsigned(fc.size());
        if (RARReadHeaderEx(h, hd.get()) != 0)
            break;
        if (RARProcessFile(h, RAR_SKIP, nullptr, nullptr) != 0)
            break;
    }
    RARCloseArchive(h);
    testMembers(path);
    return 0;
}
