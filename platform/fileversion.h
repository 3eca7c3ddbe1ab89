// SPDX-License-Identifier: GPL-3.0-or-later
// The four-part file version of a program file, in the manner of GetFileVersionInfoA with "\":
// a Windows PE file's VS_VERSION_INFO resource, or the version note that our own native
// programs carry (see ZARN_EMBED_FILE_VERSION).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class PathResolver;

using FileVersion = std::array<std::uint16_t, 4>;

// The text that stands for a file without version information (or no file at all).
inline constexpr char noVersionText[] = "No version!";

// The version of that native file: its PE version resource or its ELF version note.
// nullopt when the file is missing, unreadable or carries no version.
std::optional<FileVersion> readFileVersion(const std::filesystem::path& file);
// The same for a whole file's bytes in memory.
std::optional<FileVersion> fileVersionOfImage(std::string_view image);

// The version of a program named by a Windows-style path text. "X.exe" that does not exist
// also finds a native program "X" beside it (letter case ignored), as program starts do.
std::optional<FileVersion> readProgramVersion(const PathResolver& paths, std::string_view windowsPath);

// The header of a Windows PE file: "MZ", the offset at 60, "PE\0\0" and the file header.
struct PeHeader {
    std::uint32_t offset = 0; // of "PE\0\0"
    std::uint16_t machine = 0; // 0x14C i386, 0x8664 amd64
    std::uint16_t sectionCount = 0;
    std::uint16_t optionalHeaderSize = 0;
};
// nullopt when the file is missing or has no whole PE header.
std::optional<PeHeader> readPeHeader(const std::filesystem::path& file);

// "4.0.5.3", or noVersionText.
std::string fileVersionText(const std::optional<FileVersion>& version);

// The layout of the ELF note: name "ZARN", type 1, four 16-bit parts in the file's byte order.
struct FileVersionNote {
    std::uint32_t nameSize = 5;
    std::uint32_t descSize = 8;
    std::uint32_t type = 1;
    char name[8] = { 'Z', 'A', 'R', 'N', 0, 0, 0, 0 };
    std::uint16_t parts[4] = {};
};

// Parses "a.b.c.d" at compile time; a malformed text does not compile.
consteval FileVersionNote makeFileVersionNote(std::string_view text)
{
    FileVersionNote note;
    int part = 0;
    std::uint32_t value = 0;
    bool digits = false;
    for (char c : text) {
        if (c == '.') {
            if (!digits || part == 3)
                throw "a version has four dot-separated numbers";
            note.parts[part++] = static_cast<std::uint16_t>(value);
            value = 0;
            digits = false;
        } else if (c >= '0' && c <= '9') {
            value = value * 10 + static_cast<std::uint32_t>(c - '0');
            if (value > 0xFFFF)
                throw "each part of a version is at most 65535";
            digits = true;
        } else {
            throw "a version has only digits and dots";
        }
    }
    if (!digits || part != 3)
        throw "a version has four dot-separated numbers";
    note.parts[3] = static_cast<std::uint16_t>(value);
    return note;
}

} // namespace platform

// Put once into a source file that is linked into the program itself (not only into a static
// library, whose unreferenced objects the linker leaves out).
#define ZARN_EMBED_FILE_VERSION(text)                                                                        \
    [[gnu::used, gnu::retain, gnu::section(".note.zarn.version"),                                            \
        gnu::aligned(4)]] constinit const platform::FileVersionNote zarnFileVersionNote                      \
        = platform::makeFileVersionNote(text)
