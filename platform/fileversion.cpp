// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fileversion.h"

#include "platform/byteorder.h"
#include "platform/paths.h"

#include <QString>

#include <algorithm>

#include <cstring>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace platform {

namespace {

    // Random access to a file of any size (or to bytes in memory); every read is checked against
    // its end.
    class FileBytes {
    public:
        // A file that cannot be opened or measured gets size 0, so a read of one byte or more is
        // refused and callers need no separate check for a failed open.
        explicit FileBytes(const fs::path& file)
            : in_(file, std::ios::binary)
        {
            std::error_code ec;
            size_ = in_ ? fs::file_size(file, ec) : 0;
            if (ec)
                size_ = 0;
        }
        // Keeps only a view: the image bytes must outlive this object.
        explicit FileBytes(std::string_view image)
            : image_(image)
            , inMemory_(true)
            , size_(image.size())
        {
        }
        std::uint64_t size() const { return size_; }
        bool read(std::uint64_t offset, void* out, std::size_t count)
        {
            // Written as a subtraction because offset + count could overflow. With size 100,
            // offset 90 and count 20, 20 is more than the 10 left and the read is refused.
            if (offset > size_ || count > size_ - offset)
                return false;
            if (inMemory_) {
                if (count > 0)
                    std::memcpy(out, image_.data() + offset, count);
                return true;
            }
            // A read that failed earlier leaves its error bits set, and the seek would then fail
            // as well.
            in_.clear();
            in_.seekg(static_cast<std::streamoff>(offset));
            return static_cast<bool>(in_.read(static_cast<char*>(out), static_cast<std::streamsize>(count)));
        }
        bool bytes(std::uint64_t offset, std::size_t count, std::vector<unsigned char>& out)
        {
            // The buffer is sized before the range is checked, so callers must bound a count taken
            // from the file before they pass it. A count of 0 succeeds whatever the offset.
            out.resize(count);
            return count == 0 || read(offset, out.data(), count);
        }

    private:
        std::ifstream in_;
        std::string_view image_;
        bool inMemory_ = false;
        std::uint64_t size_ = 0;
    };

    // Puts together size bytes (at most 8), least significant first. The bytes 12 34 (hex) give
    // 0x1234 when bigEndian is set and 0x3412 otherwise.
    std::uint64_t number(const unsigned char* p, int size, bool bigEndian)
    {
        std::uint64_t v = 0;
        for (int i = 0; i < size; ++i)
            v |= static_cast<std::uint64_t>(p[bigEndian ? size - 1 - i : i]) << (8 * i);
        return v;
    }

    // Limit of 1 MiB for a section table or note section, so that a damaged size field cannot
    // demand a huge buffer.
    constexpr std::uint64_t kMaxTableBytes = 1u << 20;

    // ---- ELF: a note named "ZARN" of type 1 in a note section -------------------------------------

    std::optional<FileVersion> findNote(const std::vector<unsigned char>& notes, bool big)
    {
        std::size_t pos = 0;
        // A note has three 4-byte words (name size, description size, type), then the name and the
        // description, each padded to a multiple of 4. With a name of 5 and a description of 8
        // bytes, the description starts at 12 + 8 = 20 and the next note at 28.
        while (pos + 12 <= notes.size()) {
            const std::uint64_t nameSize = number(&notes[pos], 4, big);
            const std::uint64_t descSize = number(&notes[pos + 4], 4, big);
            const std::uint64_t type = number(&notes[pos + 8], 4, big);
            const std::uint64_t nameStart = pos + 12;
            const std::uint64_t descStart = nameStart + ((nameSize + 3) & ~std::uint64_t { 3 });
            const std::uint64_t next = descStart + ((descSize + 3) & ~std::uint64_t { 3 });
            // The 32-bit sizes are added up in 64 bits, so the sums cannot wrap. A note that runs
            // past the section ends the search, since no later one could be located.
            if (descStart > notes.size() || next > notes.size() || next <= pos)
                return std::nullopt;
            // The name size of 5 counts the terminating zero, which the comparison covers too. The
            // 8 description bytes are four 16-bit version parts in the byte order of the file.
            if (type == 1 && nameSize == 5 && descSize == 8
                && std::memcmp(&notes[nameStart], "ZARN", 5) == 0) {
                FileVersion v;
                for (std::size_t i = 0; i < v.size(); ++i)
                    v[i] = static_cast<std::uint16_t>(number(&notes[descStart + 2 * i], 2, big));
                return v;
            }
            pos = static_cast<std::size_t>(next);
        }
        return std::nullopt;
    }

    std::optional<FileVersion> elfVersion(FileBytes& f)
    {
        unsigned char id[64] = {};
        // 52 bytes is the whole header of a 32-bit file. The longer 64-bit one is read only once
        // the class byte asks for it, so a tiny 32-bit file is not turned away.
        if (!f.read(0, id, 52))
            return std::nullopt;
        const bool is64 = id[4] == 2;
        const bool big = id[5] == 2;
        if ((id[4] != 1 && id[4] != 2) || (id[5] != 1 && id[5] != 2))
            return std::nullopt;
        if (is64 && !f.read(0, id, 64))
            return std::nullopt;
        // The same three fields lie at different places in the two classes: the file offset of the
        // section table, the size of one entry and the number of entries.
        const std::uint64_t shoff = is64 ? number(id + 40, 8, big) : number(id + 32, 4, big);
        const std::uint64_t shentsize = number(id + (is64 ? 58 : 46), 2, big);
        const std::uint64_t shnum = number(id + (is64 ? 60 : 48), 2, big);
        const std::uint64_t minEntry = is64 ? 64 : 40;
        // Offset 0 means that there is no section table. Entries may be larger than the known
        // layout, as the loop steps by the stated size, but not smaller, or the fields read below
        // would lie outside the entry.
        if (shoff == 0 || shentsize < minEntry || shnum * shentsize > kMaxTableBytes)
            return std::nullopt;
        std::vector<unsigned char> table;
        if (!f.bytes(shoff, static_cast<std::size_t>(shnum * shentsize), table))
            return std::nullopt;
        for (std::uint64_t i = 0; i < shnum; ++i) {
            const unsigned char* sh = &table[static_cast<std::size_t>(i * shentsize)];
            constexpr std::uint64_t kNote = 7;
            if (number(sh + 4, 4, big) != kNote)
                continue;
            const std::uint64_t offset = is64 ? number(sh + 24, 8, big) : number(sh + 16, 4, big);
            const std::uint64_t size = is64 ? number(sh + 32, 8, big) : number(sh + 20, 4, big);
            // An oversized or unreadable note section is skipped instead of ending the search,
            // because a program can have several and a later one may hold the note.
            if (size > kMaxTableBytes)
                continue;
            std::vector<unsigned char> notes;
            if (!f.bytes(offset, static_cast<std::size_t>(size), notes))
                continue;
            if (auto v = findNote(notes, big))
                return v;
        }
        return std::nullopt;
    }

    // ---- PE: the VS_FIXEDFILEINFO of the first RT_VERSION resource ----------------------------------

    struct Section {
        // The size in memory and the size in the file can differ; only rawSize bytes from
        // rawOffset on exist in the file.
        std::uint32_t va, virtualSize, rawSize, rawOffset;
    };

    class PeImage {
    public:
        PeImage(FileBytes& f, std::vector<Section> sections)
            : f_(f)
            , sections_(std::move(sections))
        {
        }
        // The file offset of count bytes at a relative virtual address, inside one section.
        std::optional<std::uint64_t> offsetOf(std::uint32_t rva, std::uint32_t count) const
        {
            // For a section at address 0x1000 with 0x200 raw bytes at file offset 0x400, address
            // 0x1010 gives 0x410. The whole range must lie within the raw bytes, since the rest of
            // a section exists only in memory. The sums are 64-bit so that a large count cannot
            // wrap.
            for (const Section& s : sections_) {
                const std::uint64_t extent = std::max(s.virtualSize, s.rawSize);
                if (rva >= s.va && std::uint64_t { rva } - s.va + count <= extent
                    && std::uint64_t { rva } - s.va + count <= s.rawSize)
                    return std::uint64_t { s.rawOffset } + (rva - s.va);
            }
            return std::nullopt;
        }
        bool read(std::uint32_t rva, void* out, std::uint32_t count) const
        {
            auto off = offsetOf(rva, count);
            return off && f_.read(*off, out, count);
        }

    private:
        FileBytes& f_;
        std::vector<Section> sections_;
    };

    // The first entry of a resource directory at rva (an id entry when wantedId is set, matching it).
    std::optional<std::uint32_t> resourceEntry(const PeImage& pe, std::uint32_t root, std::uint32_t dirOffset,
        std::optional<std::uint16_t> wantedId, bool& isDirectory)
    {
        unsigned char dir[16];
        if (!pe.read(root + dirOffset, dir, 16))
            return std::nullopt;
        // The 16-byte directory header ends with two counts. Named entries come first in the table
        // and id entries after them, which is why an index below named cannot match a wanted id.
        const std::uint32_t named = le16(dir + 12);
        const std::uint32_t ids = le16(dir + 14);
        for (std::uint32_t i = 0; i < named + ids; ++i) {
            unsigned char e[8];
            // Counts from a damaged file may promise more entries than there are; the first one
            // outside the section's file bytes ends the search.
            if (!pe.read(root + dirOffset + 16 + 8 * i, e, 8))
                return std::nullopt;
            const std::uint32_t name = le32(e);
            const std::uint32_t target = le32(e + 4);
            if (wantedId && (i < named || (name & 0x80000000u) || name != *wantedId))
                continue;
            // The top bit tells a subdirectory from a data entry. The other 31 bits are an offset
            // from the resource root, not from this directory: 0x80000018 means a directory at
            // root + 0x18.
            isDirectory = (target & 0x80000000u) != 0;
            return target & 0x7FFFFFFFu;
        }
        return std::nullopt;
    }

    std::optional<FileVersion> fixedFileInfo(const std::vector<unsigned char>& block)
    {
        // VS_VERSION_INFO: wLength, wValueLength, wType, the key in UTF-16, padding, the value.
        static const char16_t key[] = u"VS_VERSION_INFO";
        constexpr std::size_t keyBytes = sizeof key; // with its terminator
        if (block.size() < 6 + keyBytes)
            return std::nullopt;
        for (std::size_t i = 0; i < keyBytes / 2; ++i) {
            if (le16(&block[6 + 2 * i]) != key[i])
                return std::nullopt;
        }
        // The value starts at the next multiple of 4 after the key: 6 + 32 is 38, rounded up to
        // 40.
        const std::size_t value = (6 + keyBytes + 3) & ~std::size_t { 3 };
        // 52 is the size of the fixed structure. The length is tested before the signature, so
        // that the signature is read only when it lies inside the block.
        if (le16(&block[2]) < 52 || value + 52 > block.size() || le32(&block[value]) != 0xFEEF04BDu)
            return std::nullopt;
        // Each word packs two parts, the higher one in the upper half: 0x00010002 and 0x00030004
        // give 1.2.3.4.
        const std::uint32_t ms = le32(&block[value + 8]);
        const std::uint32_t ls = le32(&block[value + 12]);
        return FileVersion { static_cast<std::uint16_t>(ms >> 16), static_cast<std::uint16_t>(ms & 0xFFFF),
            static_cast<std::uint16_t>(ls >> 16), static_cast<std::uint16_t>(ls & 0xFFFF) };
    }

    std::optional<PeHeader> peHeader(FileBytes& f)
    {
        unsigned char dos[64];
        if (!f.read(0, dos, 64) || dos[0] != 'M' || dos[1] != 'Z')
            return std::nullopt;
        // The last field of the 64-byte DOS header holds the offset of the PE signature. The 24
        // bytes read there are the 4-byte signature and the 20-byte file header.
        const std::uint32_t offset = le32(dos + 60);
        unsigned char head[24];
        if (!f.read(offset, head, 24) || std::memcmp(head, "PE\0\0", 4) != 0)
            return std::nullopt;
        return PeHeader { offset, le16(head + 4), le16(head + 6), le16(head + 20) };
    }

    std::optional<FileVersion> peVersion(FileBytes& f)
    {
        const std::optional<PeHeader> header = peHeader(f);
        if (!header)
            return std::nullopt;
        const std::uint32_t peOffset = header->offset;
        const std::uint16_t sectionCount = header->sectionCount;
        const std::uint16_t optionalSize = header->optionalHeaderSize;
        std::vector<unsigned char> opt;
        if (optionalSize < 2 || !f.bytes(peOffset + 24, optionalSize, opt))
            return std::nullopt;
        const std::uint16_t magic = le16(opt.data());
        // The data directories start at byte 112 of the optional header in the 64-bit format and
        // at 96 in the 32-bit one; any other magic gives 0 and is refused.
        const std::size_t dirs = magic == 0x20b ? 112 : magic == 0x10b ? 96 : 0;
        // The number of directories stands just before them. Resources are the third, at 8 bytes
        // each, so the count must be at least 3 and the header must reach 24 bytes past dirs.
        // Checking the size first keeps the count itself within the buffer.
        if (dirs == 0 || opt.size() < dirs || le32(&opt[dirs - 4]) < 3 || opt.size() < dirs + 24)
            return std::nullopt;
        const std::uint32_t resourceRva = le32(&opt[dirs + 16]);
        if (resourceRva == 0)
            return std::nullopt;

        // The section headers follow the optional header directly, 40 bytes each. Both the count
        // and the optional header's size are 16-bit, which bounds these buffers.
        std::vector<unsigned char> table;
        if (!f.bytes(
                std::uint64_t { peOffset } + 24 + optionalSize, std::size_t { sectionCount } * 40, table))
            return std::nullopt;
        std::vector<Section> sections;
        for (std::size_t i = 0; i < sectionCount; ++i) {
            const unsigned char* s = &table[i * 40];
            sections.push_back({ le32(s + 12), le32(s + 8), le32(s + 16), le32(s + 20) });
        }
        PeImage pe(f, std::move(sections));

        // Type RT_VERSION (16), then the first name, then the first language.
        bool isDir = false;
        auto level = resourceEntry(pe, resourceRva, 0, std::uint16_t { 16 }, isDir);
        // Goes down at most two levels after the type. The fixed depth also stops a damaged tree
        // whose entries point back to a directory above them.
        for (int depth = 0; level && isDir && depth < 2; ++depth)
            level = resourceEntry(pe, resourceRva, *level, std::nullopt, isDir);
        // A tree that is still a directory at this depth has no data entry to read.
        if (!level || isDir)
            return std::nullopt;
        unsigned char data[8];
        if (!pe.read(resourceRva + *level, data, 8))
            return std::nullopt;
        // Unlike the offsets inside the tree, this address is relative to the image and not to the
        // resource root, so it goes to offsetOf() unchanged.
        const std::uint32_t dataRva = le32(data);
        // Cutting the block at 64 KiB loses nothing, because the fixed structure lies within its
        // first 92 bytes.
        const std::uint32_t dataSize = std::min<std::uint32_t>(le32(data + 4), 0x10000);
        auto offset = pe.offsetOf(dataRva, dataSize);
        std::vector<unsigned char> block;
        if (!offset || !f.bytes(*offset, dataSize, block))
            return std::nullopt;
        return fixedFileInfo(block);
    }

    bool endsWithExe(const std::string& name)
    {
        // More than 4 characters, so that a bare ".exe", which would leave an empty stem, does not
        // count.
        return name.size() > 4
            && QString::fromStdString(name.substr(name.size() - 4))
                   .compare(QStringLiteral(".exe"), Qt::CaseInsensitive)
            == 0;
    }

    // The first four bytes choose the format, not the file's name. A shorter file or any other
    // start has no version.
    std::optional<FileVersion> versionOf(FileBytes& f)
    {
        unsigned char magic[4] = {};
        if (!f.read(0, magic, 4))
            return std::nullopt;
        if (magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F')
            return elfVersion(f);
        if (magic[0] == 'M' && magic[1] == 'Z')
            return peVersion(f);
        return std::nullopt;
    }

} // namespace

std::optional<FileVersion> readFileVersion(const fs::path& file)
{
    std::error_code ec;
    // Keeps folders, pipes and devices from being opened; opening a pipe could block until
    // something writes to it. A link to a regular file passes.
    if (!fs::is_regular_file(file, ec))
        return std::nullopt;
    FileBytes f(file);
    return versionOf(f);
}

std::optional<FileVersion> fileVersionOfImage(std::string_view image)
{
    // The view is used only during this call, so the caller's bytes need not live longer.
    FileBytes f(image);
    return versionOf(f);
}

std::optional<PeHeader> readPeHeader(const fs::path& file)
{
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
        return std::nullopt;
    FileBytes f(file);
    return peHeader(f);
}

std::optional<FileVersion> readProgramVersion(const PathResolver& paths, std::string_view windowsPath)
{
    const fs::path file = paths.resolve(windowsPath);
    std::error_code ec;
    // An existing file settles the answer, even when it holds no version. Only a missing one leads
    // to the search for a native program, where "server.exe" stands for a file "server" in the
    // same folder.
    if (fs::exists(file, ec))
        return readFileVersion(file);
    const std::string name = file.filename().string();
    if (!endsWithExe(name))
        return std::nullopt;
    const std::string stem = name.substr(0, name.size() - 4);
    const QString wanted = QString::fromStdString(stem);
    // The exact name first, then the first match without regard to case, by byte order.
    if (fs::exists(file.parent_path() / stem, ec))
        return readFileVersion(file.parent_path() / stem);
    std::optional<fs::path> best;
    // If the folder cannot be opened, the iterator starts at its end, no candidate is found and
    // the result is empty.
    for (const fs::directory_entry& e : fs::directory_iterator(file.parent_path(), ec)) {
        const std::string candidate = e.path().filename().string();
        // Taking the smallest path makes the choice independent of the order in which the folder
        // lists its entries: with "Server" and "SERVER" present, "SERVER" wins.
        if (QString::fromStdString(candidate).compare(wanted, Qt::CaseInsensitive) == 0
            && (!best || e.path() < *best))
            best = e.path();
    }
    return best ? readFileVersion(*best) : std::nullopt;
}

std::string fileVersionText(const std::optional<FileVersion>& version)
{
    if (!version)
        return noVersionText;
    return std::to_string((*version)[0]) + "." + std::to_string((*version)[1]) + "."
        + std::to_string((*version)[2]) + "." + std::to_string((*version)[3]);
}

} // namespace platform
