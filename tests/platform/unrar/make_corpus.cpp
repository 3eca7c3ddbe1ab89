// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the seed archives of the header fuzz target (corpus/headers) with the test writer:
//   unrar_make_corpus <folder>
// RAR 1.5-2.0 archives with comments inside the file headers and old blocks between members.
#include "rarwriter.h"

#include <cstdio>
#include <filesystem>

// Builds five small archives in the folder given as the only argument, creating it if needed.
// Members share a common base and each archive then bends single fields, so every seed leads a
// reader down a different path.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 1;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    // The version goes to both the member and its comment, so the two agree unless a caller
    // changes one afterwards.
    const auto commented = [](const char* name, const char* data, int version) {
        rarwriter::Member m { name, data };
        m.hostOs = 0;
        m.attr = 0x20;
        m.unpVer = version;
        m.oldCommentVer = version;
        m.oldComment = std::string("comment of ") + name;
        return m;
    };
    rarwriter::Options withComment;
    withComment.oldComment = "archive comment";

    for (int version : { 15, 20 }) {
        const std::string v = std::to_string(version);
        rarwriter::write(dir / ("file-comments-" + v + ".rar"),
            { commented("a.txt", "alpha", version), commented("b.txt", "beta", version) }, withComment);
    }
    rarwriter::Member packed = commented("p.txt", "packed comment", 20);
    packed.oldComment = std::string("\x12\x34\x56\x78\x9a\xbc\xde\xf0", 8);
    packed.oldCommentPacked = rarwriter::PackedComment { 32, 20, 0x33, 0x1234 };
    rarwriter::Member old15 = commented("m15.bin", "\x01\x02\x03\x04", 15);
    // Declares 64 unpacked bytes for the four bytes of data, so packed and unpacked sizes differ.
    old15.method = 0x33;
    old15.unpSize = 64;
    rarwriter::write(
        dir / "packed-comments.rar", { packed, old15, commented("s.txt", "stored", 20) }, withComment);

    rarwriter::Member a = commented("a.txt", "alpha", 20);
    // These blocks stand between the two members; a reader has to step over them to find b.txt.
    a.oldBlocksAfter = { 0x76, 0x77, 0x78 };
    // A copy, so that the extra flags do not reach comment-sizes.rar below.
    rarwriter::Options locked = withComment;
    locked.extraMainFlags = 0x0004 | 0x0020;
    rarwriter::write(dir / "old-blocks.rar", { a, commented("b.txt", "beta", 20) }, locked);

    rarwriter::Member tooBig = commented("big.txt", "b", 20);
    // The comment text has only 18 characters.
    tooBig.oldCommentSize = 200;
    rarwriter::Member whole = commented("whole.txt", "w", 20);
    whole.crcOverComment = true;
    rarwriter::write(dir / "comment-sizes.rar", { whole, tooBig }, withComment);
    return 0;
}
