// SPDX-License-Identifier: GPL-3.0-or-later
// The RAR archive library: operations, records, codes and callback messages with the names
// and values of the published UnRAR interface, so a caller written against it works unchanged.
// Every record is zero-filled by the caller before use.
#pragma once

#include <cstdint>

namespace unrar {

inline constexpr int ERAR_SUCCESS = 0;
inline constexpr int ERAR_END_ARCHIVE = 10;
inline constexpr int ERAR_NO_MEMORY = 11;
inline constexpr int ERAR_BAD_DATA = 12;
inline constexpr int ERAR_BAD_ARCHIVE = 13;
inline constexpr int ERAR_UNKNOWN_FORMAT = 14;
inline constexpr int ERAR_EOPEN = 15;
inline constexpr int ERAR_ECREATE = 16;
inline constexpr int ERAR_ECLOSE = 17;
inline constexpr int ERAR_EREAD = 18;
inline constexpr int ERAR_EWRITE = 19;
inline constexpr int ERAR_SMALL_BUF = 20;
inline constexpr int ERAR_UNKNOWN = 21;
inline constexpr int ERAR_MISSING_PASSWORD = 22;
inline constexpr int ERAR_EREFERENCE = 23;
inline constexpr int ERAR_BAD_PASSWORD = 24;

inline constexpr int RAR_OM_LIST = 0;
inline constexpr int RAR_OM_EXTRACT = 1;
inline constexpr int RAR_SKIP = 0;
inline constexpr int RAR_TEST = 1;
inline constexpr int RAR_EXTRACT = 2;
inline constexpr int RAR_VOL_ASK = 0;
inline constexpr int RAR_VOL_NOTIFY = 1;
inline constexpr unsigned UCM_CHANGEVOLUME = 0;
inline constexpr unsigned UCM_PROCESSDATA = 1;
inline constexpr unsigned UCM_NEEDPASSWORD = 2;

// Archive flags (RAROpenArchiveDataEx::Flags).
inline constexpr unsigned ROADF_VOLUME = 0x0001;
inline constexpr unsigned ROADF_COMMENT = 0x0002;
inline constexpr unsigned ROADF_LOCK = 0x0004;
inline constexpr unsigned ROADF_SOLID = 0x0008;
inline constexpr unsigned ROADF_NEWNUMBERING = 0x0010;
inline constexpr unsigned ROADF_SIGNED = 0x0020;
inline constexpr unsigned ROADF_RECOVERY = 0x0040;
inline constexpr unsigned ROADF_ENCHEADERS = 0x0080;
inline constexpr unsigned ROADF_FIRSTVOLUME = 0x0100;

// File flags (RARHeaderData(Ex)::Flags).
inline constexpr unsigned RHDF_SPLITBEFORE = 0x01;
inline constexpr unsigned RHDF_SPLITAFTER = 0x02;
inline constexpr unsigned RHDF_ENCRYPTED = 0x04;
inline constexpr unsigned RHDF_SOLID = 0x10;
inline constexpr unsigned RHDF_DIRECTORY = 0x20;

inline constexpr unsigned RAR_HASH_NONE = 0;
inline constexpr unsigned RAR_HASH_CRC32 = 1;
inline constexpr unsigned RAR_HASH_BLAKE2 = 2;
inline constexpr unsigned REDIR_NONE = 0;
inline constexpr unsigned REDIR_UNIXSYMLINK = 1;
inline constexpr unsigned REDIR_WINSYMLINK = 2;
inline constexpr unsigned REDIR_JUNCTION = 3;
inline constexpr unsigned REDIR_HARDLINK = 4;
inline constexpr unsigned REDIR_FILECOPY = 5;

// Return -1 to stop the operation in progress, 0 to go on. For UCM_CHANGEVOLUME with
// RAR_VOL_ASK, P1 is a writable buffer of 1024 bytes holding the volume name; a changed
// name is tried next.
using UNRARCALLBACK = int (*)(unsigned msg, std::intptr_t userData, std::intptr_t p1, std::intptr_t p2);

struct RAROpenArchiveDataEx {
    const char* ArcName; // 8-bit path of the archive (the first volume)
    const wchar_t* ArcNameW;
    unsigned OpenMode; // RAR_OM_LIST or RAR_OM_EXTRACT
    unsigned OpenResult; // out: 0 or an ERAR_* code
    char* CmtBuf; // in: buffer for the archive comment, or null
    unsigned CmtBufSize;
    unsigned CmtSize; // out: comment length plus the terminating NUL
    unsigned CmtState; // out: 0 none, 1 read, ERAR_SMALL_BUF truncated, or an error code
    unsigned Flags; // out: ROADF_*
    UNRARCALLBACK Callback;
    std::intptr_t UserData;
    unsigned OpFlags;
    wchar_t* CmtBufW;
    unsigned Reserved[25];
};

struct RARHeaderData {
    char ArcName[260];
    char FileName[260]; // UTF-8, '/' separators, NUL-terminated (cut when longer)
    unsigned Flags;
    unsigned PackSize;
    unsigned UnpSize;
    unsigned HostOS;
    unsigned FileCRC;
    unsigned FileTime; // DOS date and time
    unsigned UnpVer;
    unsigned Method;
    unsigned FileAttr;
    char* CmtBuf; // in: buffer for the file comment, or null
    unsigned CmtBufSize;
    unsigned CmtSize;
    unsigned CmtState;
};

struct RARHeaderDataEx {
    char ArcName[1024];
    wchar_t ArcNameW[1024];
    char FileName[1024];
    wchar_t FileNameW[1024];
    unsigned Flags;
    unsigned PackSize;
    unsigned PackSizeHigh;
    unsigned UnpSize;
    unsigned UnpSizeHigh;
    unsigned HostOS;
    unsigned FileCRC;
    unsigned FileTime;
    unsigned UnpVer;
    unsigned Method;
    unsigned FileAttr;
    char* CmtBuf;
    unsigned CmtBufSize;
    unsigned CmtSize;
    unsigned CmtState;
    unsigned DictSize; // KiB
    unsigned HashType; // RAR_HASH_*
    char Hash[32];
    unsigned RedirType; // REDIR_*
    wchar_t* RedirName;
    unsigned RedirNameSize;
    unsigned DirTarget;
    unsigned MtimeLow, MtimeHigh, CtimeLow, CtimeHigh, AtimeLow, AtimeHigh;
    unsigned Reserved[988];
};

using HANDLE = void*;

HANDLE RAROpenArchiveEx(RAROpenArchiveDataEx* data);
int RARCloseArchive(HANDLE h);
int RARReadHeader(HANDLE h, RARHeaderData* hd);
int RARReadHeaderEx(HANDLE h, RARHeaderDataEx* hd);
// destPath: folder to extract into (null: the current folder); destName: full name of the
// file to write (null: the stored name below destPath).
int RARProcessFile(HANDLE h, int operation, const char* destPath, const char* destName);
int RARProcessFileW(HANDLE h, int operation, const wchar_t* destPath, const wchar_t* destName);
void RARSetCallback(HANDLE h, UNRARCALLBACK callback, std::intptr_t userData);
void RARSetPassword(HANDLE h, const char* password);
int RARGetDllVersion();

} // namespace unrar
