// SPDX-License-Identifier: GPL-3.0-or-later
// libunarr (RAR 2.x-4.x data), libarchive (RAR 2.9 runs and RAR5 data) and libcrypto (encrypted
// archives) are opened at their first use, not at the start: an archive needs one or two of them
// or none (stored data), and loading them with what they pull in (libxml2, ICU, ...) took
// longer than the rest of a small extraction. The functions the reader calls are
// defined here under their own names and forward to the library once it is open.
#include "platform/unrar/format.h"
#include "platform/unrar/unrar.h"

#include <archive.h>
#include <dlfcn.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <unarr.h>

namespace unrar {

namespace {

    // Loads a library by its soname and hands back the handle, or throws, so the functions below
    // never see a null one. The handle is not closed here: the forwarders keep addresses taken
    // from it in statics, and these would dangle after a dlclose.
    void* openLibrary(const char* soname)
    {
        // RTLD_NOW resolves the library's function references during this call, so an unresolvable
        // one shows up as a null handle here and not in the middle of a decode. RTLD_LOCAL keeps
        // its symbols out of the lookup for libraries loaded later; symbol() needs only the
        // handle.
        void* lib = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            throw RarError(ERAR_UNKNOWN_FORMAT, std::string("cannot load ") + soname);
        return lib;
    }

    // The handle lives in a function-local static: the first call opens the library, and threads
    // arriving meanwhile wait for it. If openLibrary throws, the static stays uninitialized, so
    // the next call tries again.
    void* libunarr()
    {
        static void* lib = openLibrary(ZARN_LIBUNARR_SONAME);
        return lib;
    }

    // The lanes of ParallelRun can get here from several threads at once; the static's one-time
    // initialization gives them all the same handle. A load failure reaches them as an exception
    // out of archive_read_new, the first libarchive call of a lane, and they catch it.
    void* libarchive()
    {
        static void* lib = openLibrary(ZARN_LIBARCHIVE_SONAME);
        return lib;
    }

    void* libcrypto()
    {
        static void* lib = openLibrary(ZARN_LIBCRYPTO_SONAME);
        return lib;
    }

    // F is the full function pointer type, which ZARN_FORWARD builds from its return type and
    // parameters. Nothing compares it with the library at run time, so those must match the
    // library's header.
    template <typename F> F symbol(void* lib, const char* name)
    {
        // The lookup is by plain name, which works because these are C functions with unmangled
        // names.
        void* p = ::dlsym(lib, name);
        if (!p)
            throw RarError(ERAR_UNKNOWN_FORMAT, std::string("missing function ") + name);
        // C++ leaves a cast from an object pointer to a function pointer to the implementation;
        // POSIX systems support it for dlsym results.
        return reinterpret_cast<F>(p);
    }

} // namespace

} // namespace unrar

// Each forwarder finds its function once. The parameters are named as in the headers.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define ZARN_FORWARD(lib, ret, name, params, args)                                                           \
    extern "C" ret name params                                                                               \
    {                                                                                                        \
        static const auto f = unrar::symbol<ret(*) params>(unrar::lib(), #name);                             \
        return f args;                                                                                       \
    }

// The first argument names one of the handle functions above. So the first ar_open_file call runs
// libunarr(), looks up "ar_open_file" and stores the address in f; later calls go straight through
// f. If either step throws, f stays unset, the exception reaches the caller, and the next call
// repeats the attempt. Returning f's result also compiles for the void functions, so one macro
// serves them all.
ZARN_FORWARD(libunarr, ar_stream*, ar_open_file, (const char* path), (path))
ZARN_FORWARD(libunarr, ar_stream*, ar_open_memory, (const void* data, size_t datalen), (data, datalen))
ZARN_FORWARD(libunarr, void, ar_close, (ar_stream * stream), (stream))
ZARN_FORWARD(libunarr, ar_archive*, ar_open_rar_archive, (ar_stream * stream), (stream))
ZARN_FORWARD(libunarr, void, ar_close_archive, (ar_archive * ar), (ar))
ZARN_FORWARD(libunarr, bool, ar_parse_entry, (ar_archive * ar), (ar))
ZARN_FORWARD(libunarr, size_t, ar_entry_get_size, (ar_archive * ar), (ar))
ZARN_FORWARD(
    libunarr, bool, ar_entry_uncompress, (ar_archive * ar, void* buffer, size_t count), (ar, buffer, count))

ZARN_FORWARD(libarchive, struct archive*, archive_read_new, (void), ())
ZARN_FORWARD(libarchive, int, archive_read_support_format_rar, (struct archive * a), (a))
ZARN_FORWARD(libarchive, int, archive_read_support_format_rar5, (struct archive * a), (a))
ZARN_FORWARD(libarchive, int, archive_read_open_fd, (struct archive * a, int _fd, size_t _block_size),
    (a, _fd, _block_size))
ZARN_FORWARD(libarchive, int, archive_read_open2,
    (struct archive * a, void* _client_data, archive_open_callback* _opener, archive_read_callback* _reader,
        archive_skip_callback* _skipper, archive_close_callback* _closer),
    (a, _client_data, _opener, _reader, _skipper, _closer))
ZARN_FORWARD(
    libarchive, int, archive_read_next_header, (struct archive * a, struct archive_entry** e), (a, e))
ZARN_FORWARD(
    libarchive, la_ssize_t, archive_read_data, (struct archive * a, void* buf, size_t n), (a, buf, n))
ZARN_FORWARD(libarchive, const char*, archive_error_string, (struct archive * a), (a))
ZARN_FORWARD(libarchive, int, archive_read_free, (struct archive * a), (a))

ZARN_FORWARD(libcrypto, EVP_CIPHER_CTX*, EVP_CIPHER_CTX_new, (void), ())
ZARN_FORWARD(libcrypto, void, EVP_CIPHER_CTX_free, (EVP_CIPHER_CTX * c), (c))
ZARN_FORWARD(libcrypto, int, EVP_CIPHER_CTX_set_padding, (EVP_CIPHER_CTX * c, int pad), (c, pad))
ZARN_FORWARD(libcrypto, int, EVP_DecryptInit_ex,
    (EVP_CIPHER_CTX * ctx, const EVP_CIPHER* cipher, ENGINE* impl, const unsigned char* key,
        const unsigned char* iv),
    (ctx, cipher, impl, key, iv))
ZARN_FORWARD(libcrypto, int, EVP_DecryptUpdate,
    (EVP_CIPHER_CTX * c, unsigned char* out, int* outl, const unsigned char* in, int inl),
    (c, out, outl, in, inl))
ZARN_FORWARD(libcrypto, int, EVP_Digest,
    (const void* data, size_t count, unsigned char* md, unsigned int* size, const EVP_MD* type, ENGINE* impl),
    (data, count, md, size, type, impl))
ZARN_FORWARD(libcrypto, int, EVP_DigestInit_ex, (EVP_MD_CTX * ctx, const EVP_MD* type, ENGINE* impl),
    (ctx, type, impl))
ZARN_FORWARD(libcrypto, int, EVP_DigestUpdate, (EVP_MD_CTX * ctx, const void* d, size_t cnt), (ctx, d, cnt))
ZARN_FORWARD(
    libcrypto, int, EVP_DigestFinal_ex, (EVP_MD_CTX * c, unsigned char* md, unsigned int* s), (c, md, s))
ZARN_FORWARD(libcrypto, int, EVP_MD_CTX_copy_ex, (EVP_MD_CTX * out, const EVP_MD_CTX* in), (out, in))
ZARN_FORWARD(libcrypto, EVP_MD_CTX*, EVP_MD_CTX_new, (void), ())
ZARN_FORWARD(libcrypto, void, EVP_MD_CTX_free, (EVP_MD_CTX * c), (c))
ZARN_FORWARD(libcrypto, const EVP_CIPHER*, EVP_aes_128_cbc, (void), ())
ZARN_FORWARD(libcrypto, const EVP_CIPHER*, EVP_aes_256_cbc, (void), ())
ZARN_FORWARD(libcrypto, const EVP_MD*, EVP_sha256, (void), ())
ZARN_FORWARD(libcrypto, void, OPENSSL_cleanse, (void* p, size_t n), (p, n))
// NOLINTEND(bugprone-macro-parentheses)
