// SPDX-License-Identifier: GPL-3.0-or-later
// The archive library against real archives and archives built here.
#include "platform/unrar/blake2sp.h"
#include "platform/unrar/bytes.h"
#include "platform/unrar/extract.h"
#include "platform/unrar/format.h"
#include "platform/unrar/minimalarchive.h"
#include "platform/unrar/scanner.h"
#include "platform/unrar/unrar.h"
#include "platform/unrar/volumes.h"
#include "rarwriter.h"
#include "test_utils.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>
#include <fstream>
#include <gtest/gtest.h>
#include <map>

using namespace unrar;
namespace fs = std::filesystem;

namespace {

fs::path rarFixtures() { return testutil::fixturesDir() / "rar"; }

// Expands to an `if` without braces whose body is GTEST_SKIP, which returns from the enclosing
// function, so it has to stand as a statement of its own in a test body, ahead of the first use of
// a fixture. MANIFEST.md stands for the whole set: when it is there but one archive is not, the
// test fails rather than being skipped.
#define REQUIRE_FIXTURES()                                                                                   \
    if (!fs::exists(rarFixtures() / "MANIFEST.md"))                                                          \
    GTEST_SKIP() << "RAR fixtures absent: " << rarFixtures()

// Returns lower-case hex, the form of the constants below, so digests compare as plain strings.
// The length comes from `s.size()`, so NUL bytes inside the data are hashed too.
std::string sha256(const std::string& s)
{
    return QCryptographicHash::hash(QByteArray(s.data(), qsizetype(s.size())), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

// What a caller sees through the callback.
struct Calls {
    std::vector<std::string> asked; // volumes asked for
    std::vector<std::string> notified; // volumes announced
    int passwordAsks = 0;
    std::string password; // given when asked; empty refuses
    // What the callback returns for RAR_VOL_ASK. The default -1 gives up, so a missing volume is
    // asked for once and the member that needs it fails.
    int askAnswer = -1;
    // walk() empties this before it processes a member, so after a walk it holds the bytes of the
    // last member alone.
    std::string data; // UCM_PROCESSDATA bytes of the current member
};

// `user` carries the address of a Calls object, registered through RARSetCallback, so that object
// has to outlive the archive handle. Messages not handled here get 0 and change nothing.
int CALLBACK_(unsigned msg, std::intptr_t user, std::intptr_t p1, std::intptr_t p2)
{
    auto* c = reinterpret_cast<Calls*>(user);
    switch (msg) {
    // p1 is the volume's path and p2 tells a question from an announcement. Both are recorded, but
    // an answer counts for the question alone; an announcement gets 0, which lets the reading go
    // on.
    case UCM_CHANGEVOLUME:
        (p2 == RAR_VOL_ASK ? c->asked : c->notified).push_back(reinterpret_cast<const char*>(p1));
        return p2 == RAR_VOL_ASK ? c->askAnswer : 0;
    case UCM_PROCESSDATA:
        // p1 is the address of the bytes and p2 their count. A member can arrive in several calls,
        // hence the append, and the count keeps NUL bytes that a C string would end at.
        c->data.append(reinterpret_cast<const char*>(p1), std::size_t(p2));
        return 0;
    case UCM_NEEDPASSWORD:
        ++c->passwordAsks;
        // p1 is the library's buffer and p2 its size; snprintf cuts a longer password so that the
        // closing NUL still fits.
        std::snprintf(reinterpret_cast<char*>(p1), std::size_t(p2), "%s", c->password.c_str());
        // An empty password means refusal: -1 tells the library that none was given, which the
        // tests expect to see as ERAR_MISSING_PASSWORD.
        return c->password.empty() ? -1 : 0;
    }
    return 0;
}

// One member as walk() saw it through the C interface, not to be confused with rarwriter::Member,
// which describes a member to be written.
struct Member {
    std::string name;
    std::uint64_t size = 0;
    unsigned flags = 0;
    std::string comment;
    // 0 when the member has no comment, 1 when its text was read whole, otherwise an ERAR_ code
    // such as ERAR_SMALL_BUF or ERAR_BAD_DATA. `comment` is filled for 1 alone.
    unsigned cmtState = 0;
    int result = 0; // of RARProcessFile
    std::string sha; // of the data seen by the callback (RAR_TEST)
};

struct Listing {
    // When the archive cannot be opened this is the one field set; the others keep their defaults.
    int openResult = 0;
    unsigned flags = 0;
    std::string comment;
    unsigned cmtState = 0;
    std::string cmtBuf; // the buffer's text whatever the state
    std::vector<Member> members;
    // ERAR_END_ARCHIVE after a full walk and an error code for a broken header. It stays 0 when
    // the walk stopped at a failing member, because that member's header had been read without
    // error.
    int end = 0; // the last RARReadHeaderEx result
};

// Opens, reads every header and processes each member with `op`; stops after the first member
// that fails unless told to go on.
Listing walk(
    const fs::path& arc, int op, Calls& calls, unsigned mode = RAR_OM_EXTRACT, bool stopOnError = true)
{
    Listing l;
    // The vector starts zeroed, so reading it as a C string below gives an empty text when the
    // library writes nothing into it. Its size, 16384, is the limit the test of long comments
    // relies on.
    std::vector<char> cmt(16384);
    RAROpenArchiveDataEx d {};
    // ArcName is a bare pointer into this string, so the string has to live at least until the
    // open call returns.
    const std::string name = arc.string();
    d.ArcName = name.c_str();
    d.OpenMode = mode;
    d.CmtBuf = cmt.data();
    d.CmtBufSize = unsigned(cmt.size());
    HANDLE h = RAROpenArchiveEx(&d);
    l.openResult = int(d.OpenResult);
    if (!h)
        return l;
    l.flags = d.Flags;
    // The archive comment is taken when it was read whole. `cmtBuf` below copies the buffer in any
    // state, so that a test can look at a comment that was cut.
    if (d.CmtState == 1)
        l.comment = cmt.data();
    l.cmtState = d.CmtState;
    l.cmtBuf = cmt.data();
    // The callback is registered once the handle exists, so nothing that happens during the open
    // reaches `calls`.
    RARSetCallback(h, CALLBACK_, reinterpret_cast<std::intptr_t>(&calls));
    std::vector<char> fc(16384);
    auto hd = std::make_unique<RARHeaderDataEx>();
    for (;;) {
        *hd = RARHeaderDataEx {};
        // The reset above also wipes the buffer pointer and size, so both are set again in each
        // round. `fc` itself is not cleared and may still hold the previous member's comment,
        // which is why the text is copied below only when CmtState is 1.
        hd->CmtBuf = fc.data();
        hd->CmtBufSize = unsigned(fc.size());
        l.end = RARReadHeaderEx(h, hd.get());
        if (l.end != 0)
            break;
        Member m;
        m.name = hd->FileName;
        // The header gives the size as two 32-bit halves. For 5 GiB + 7 the high half is 1 and the
        // low half 0x40000007. The cast has to come before the shift, as shifting a 32-bit value
        // by 32 is undefined.
        m.size = (std::uint64_t(hd->UnpSizeHigh) << 32) | hd->UnpSize;
        m.flags = hd->Flags;
        if (hd->CmtState == 1)
            m.comment = fc.data();
        m.cmtState = hd->CmtState;
        // Without this the digest below would also cover the bytes of the members before.
        calls.data.clear();
        // No destination is given: the tests call walk() with RAR_TEST or RAR_SKIP, which write no
        // file.
        m.result = RARProcessFile(h, op, nullptr, nullptr);
        m.sha = sha256(calls.data);
        // Stored before the check below, so a member that fails is still in the listing, as its
        // last entry when the walk stops there.
        l.members.push_back(m);
        if (m.result != 0 && stopOnError)
            break;
    }
    RARCloseArchive(h);
    return l;
}

// SHA-256 of no bytes at all. walk() records it for folders, for skipped members and for members
// refused before any data reached the callback.
constexpr const char* kEmpty = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
constexpr const char* kTestfile = "b2f51cd17b3cbe77f091f887d91110164a2cb5a5a9ebe828c44d655c83dca8eb";
constexpr const char* kStest = "2eaebb4c18cdef7f20089f8a2fa3475bc59c2a193f66e2f1513609a4bef13e22";
constexpr const char* kTestTxt = "5a5f16e01faf8adf92eb4499a2d3e93010c4b41dbb7f698f4a8466d9f58e6dd2";
constexpr const char* kHtml = "ee16390e87152d7dec632ae2b37566da6135966e46b5166e6f40a1c827fa61ad";

// What one fixture has to yield. The members stand in archive order, since they are compared by
// index.
struct FixtureCase {
    const char* archive;
    unsigned flags;
    const char* comment;
    std::vector<std::tuple<std::string, std::uint64_t, std::string>> members; // name, size, sha ("" for dirs)
};

} // namespace

TEST(UnrarFixtures, ListsFlagsCommentsAndUnpacksEveryMemberToItsKnownContent)
{
    REQUIRE_FIXTURES();
    // Flags are compared whole, so an unexpected bit fails as well as a missing one. The RAR5 rows
    // all carry 0x10, volumes or not: the solid one is 0x08 + 0x10 = 0x18. Symbolic links differ
    // by format: in the RAR4 rows the target text is the member's data and is hashed, while the
    // RAR5 links report the target's length as size but pass no data, hence kEmpty, the value
    // folders have too.
    const std::vector<FixtureCase> cases = {
        { "ss-rar3.rar", 0, "", { { "testfile.txt", 12, kTestfile } } },
        { "la-rar4-basic.rar", 0, "",
            { { "test.txt", 20, kTestTxt }, { "testlink", 8, sha256("test.txt") },
                { "testdir/test.txt", 20, kTestTxt }, { "testdir", 0, kEmpty },
                { "testemptydir", 0, kEmpty } } },
        { "la-rar4-normal.rar", 0, "",
            { { "LibarchiveAddingTest.html", 20111, kHtml },
                { "testlink", 25, sha256("LibarchiveAddingTest.html") }, { "testdir/test.txt", 20, kTestTxt },
                { "testdir/LibarchiveAddingTest.html", 20111, kHtml }, { "testdir", 0, kEmpty },
                { "testemptydir", 0, kEmpty } } },
        { "la-rar4-windows.rar", 0, "",
            { { "testdir/test.txt", 16, "2d45c5f87d1b6cef59a1d67a0ddeea9c75a7df81e5b64d30ecff39199b411bd9" },
                { "test.txt", 16, "2d45c5f87d1b6cef59a1d67a0ddeea9c75a7df81e5b64d30ecff39199b411bd9" },
                { "testshortcut.lnk", 441,
                    "08b633f146f22534956b11bbc92e85f3f975e2820ecb892f958db5ae7bd7cf1f" },
                { "testdir", 0, kEmpty }, { "testemptydir", 0, kEmpty } } },
        { "ss-rar5.rar", 0x10, "", { { "testfile.txt", 12, kTestfile } } },
        { "la-rar5-multi.rar", 0x10, "",
            { { "test1.bin", 4096, "7d89f86f9f69d744ffff3fc043e15bf89fc3ffc134ffcbb31d164a99bb8b67b0" },
                { "test2.bin", 4096, "f81e6fceeeab366306b23466bf6bb3aac2875e0906dc20a8652be0696ceb15a2" },
                { "test3.bin", 4096, "5e621f2b6ce8fed758c3df8221f994eda55d1e432c7cc4349c34a30ec2e1c43d" },
                { "test4.bin", 4096, "2627f40180217252956edb9a426e8d3e344adaf89019d3bccbe04f6c3416dcdd" } } },
        { "rar3-vols.part1.rar", 0x111, "",
            { { "vols/bigfile.txt", 205000,
                  "57613b4a0d18b31472c9abe90780dcaf834f4edf48e79008f027a99710cf3632" },
                { "vols/smallfile.txt", 2050,
                    "6805973b24128edda3148235c77a7f7b5a7a9be6272bc882a6e030871b2b18d1" } } },
        { "rar3-solid.rar", 0x08, "", { { "stest1.txt", 2048, kStest }, { "stest2.txt", 2048, kStest } } },
        { "rar5-solid.rar", 0x18, "", { { "stest1.txt", 2048, kStest }, { "stest2.txt", 2048, kStest } } },
        { "rar3-comment-plain.rar", 0x02, "RARcomment\n",
            { { "file1.txt", 0, kEmpty }, { "file2.txt", 0, kEmpty } } },
        { "rar5-crc.rar", 0x12, "RAR5 archive - crc\n",
            { { "stest1.txt", 2048, kStest }, { "stest2.txt", 2048, kStest } } },
        { "ss-rar3-locked.rar", 0x04, "", { { "testfile.txt", 12, kTestfile } } },
        { "ss-rar3-rr.rar", 0x40, "", { { "testfile.txt", 12, kTestfile } } },
        { "ss-rar5-locked.rar", 0x14, "", { { "testfile.txt", 12, kTestfile } } },
        { "rar5-symlink-unix.rar", 0x10, "",
            { { "data_link", 8, kEmpty },
                { "data.txt", 5, "6667b2d1aab6a00caa5aee5af8ad9f1465e567abf1c209d15727d57b3e8f6e5f" },
                { "random_link", 12, kEmpty } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        Calls calls;
        const Listing l = walk(rarFixtures() / c.archive, RAR_TEST, calls);
        ASSERT_EQ(l.openResult, 0);
        EXPECT_EQ(l.flags, c.flags);
        EXPECT_EQ(l.comment, c.comment);
        // Also fails when a member ended the walk early, as `end` is then still 0.
        EXPECT_EQ(l.end, ERAR_END_ARCHIVE);
        // ASSERT rather than EXPECT, because the loop below indexes both lists by the same number.
        ASSERT_EQ(l.members.size(), c.members.size());
        for (std::size_t i = 0; i < c.members.size(); ++i) {
            EXPECT_EQ(l.members[i].name, std::get<0>(c.members[i]));
            EXPECT_EQ(l.members[i].size, std::get<1>(c.members[i]));
            EXPECT_EQ(l.members[i].result, 0) << l.members[i].name;
            EXPECT_EQ(l.members[i].sha, std::get<2>(c.members[i])) << l.members[i].name;
        }
    }
}

TEST(UnrarFixtures, FileCommentsComeWithTheirMembers)
{
    REQUIRE_FIXTURES();
    Calls calls;
    // RAR_SKIP in list mode shows that file comments come with the headers, with no member
    // unpacked.
    const Listing l = walk(rarFixtures() / "rar3-comment-plain.rar", RAR_SKIP, calls, RAR_OM_LIST);
    ASSERT_EQ(l.members.size(), 2u);
    EXPECT_EQ(l.members[0].comment, "Comment1v2\n");
    EXPECT_EQ(l.members[1].comment, "Comment2v2\n");
}

TEST(UnrarFixtures, VolumesAreAnnouncedAndAMissingOneIsAskedForUntilTheCallerStops)
{
    REQUIRE_FIXTURES();
    {
        Calls calls;
        walk(rarFixtures() / "rar3-vols.part1.rar", RAR_TEST, calls);
        // With the three parts side by side no question is put to the caller. The part that was
        // opened is not announced, which leaves two announcements for the two that follow.
        EXPECT_TRUE(calls.asked.empty());
        ASSERT_EQ(calls.notified.size(), 2u);
        EXPECT_EQ(fs::path(calls.notified[0]).filename(), "rar3-vols.part2.rar");
        EXPECT_EQ(fs::path(calls.notified[1]).filename(), "rar3-vols.part3.rar");
    }
    testutil::TempDir dir;
    // Part 2 is left out on purpose. The first member runs past the end of part 1, so the gap
    // shows while that member is being read and not at a header.
    fs::copy_file(rarFixtures() / "rar3-vols.part1.rar", dir.path() / "rar3-vols.part1.rar");
    fs::copy_file(rarFixtures() / "rar3-vols.part3.rar", dir.path() / "rar3-vols.part3.rar");
    Calls calls;
    const Listing l = walk(dir.path() / "rar3-vols.part1.rar", RAR_TEST, calls);
    ASSERT_EQ(l.members.size(), 1u);
    EXPECT_EQ(l.members[0].result, ERAR_EOPEN);
    // One question and no second one: the default `askAnswer` of -1 ends the search. The failure
    // belongs to the member, and walk() stops there with it as the only entry.
    ASSERT_EQ(calls.asked.size(), 1u);
    EXPECT_EQ(fs::path(calls.asked[0]).filename(), "rar3-vols.part2.rar");
}

TEST(UnrarFixtures, OpeningALaterVolumeSkipsTheMemberThatBeganBefore)
{
    REQUIRE_FIXTURES();
    Calls calls;
    const Listing l = walk(rarFixtures() / "rar3-vols.part2.rar", RAR_TEST, calls);
    // Part 2 starts in the middle of vols/bigfile.txt, whose beginning is not at hand, so its
    // remainder is not listed as a member. The next one is whole from here on and has to unpack to
    // the same digest as when part 1 is opened.
    ASSERT_EQ(l.members.size(), 1u);
    EXPECT_EQ(l.members[0].name, "vols/smallfile.txt");
    EXPECT_EQ(l.members[0].sha, "6805973b24128edda3148235c77a7f7b5a7a9be6272bc882a6e030871b2b18d1");
    EXPECT_FALSE(l.flags & ROADF_FIRSTVOLUME);
}

TEST(UnrarFixtures, EncryptedMembersWithoutAPasswordReportItAndYieldNoData)
{
    REQUIRE_FIXTURES();
    // One archive of each format. Here the headers are readable, so the member is listed with its
    // flag and the failure comes from processing it.
    for (const char* arc : { "rar5-psw.rar", "la-rar4-encdata.rar" }) {
        SCOPED_TRACE(arc);
        Calls calls;
        const Listing l = walk(rarFixtures() / arc, RAR_TEST, calls);
        ASSERT_EQ(l.members.size(), 1u);
        EXPECT_TRUE(l.members[0].flags & RHDF_ENCRYPTED);
        EXPECT_EQ(l.members[0].result, ERAR_MISSING_PASSWORD);
        EXPECT_EQ(l.members[0].sha, kEmpty);
        // The empty password in `calls` makes the callback refuse, and a refusal must not lead to
        // a second question.
        EXPECT_EQ(calls.passwordAsks, 1);
    }
    // Here the headers themselves are encrypted. The open still yields a handle with
    // ROADF_ENCHEADERS set, and the missing password shows at the first header read, before a
    // member can be listed.
    Calls calls;
    const Listing l = walk(rarFixtures() / "rar3-comment-hpsw.rar", RAR_TEST, calls);
    EXPECT_EQ(l.flags & ROADF_ENCHEADERS, ROADF_ENCHEADERS);
    EXPECT_TRUE(l.members.empty());
    EXPECT_EQ(l.end, ERAR_MISSING_PASSWORD);
}

TEST(UnrarFixtures, NonArchivesAndMissingFilesAreRefusedAtOpen)
{
    REQUIRE_FIXTURES();
    Calls calls;
    // The file exists, since REQUIRE_FIXTURES looked for it, so this is the case of a readable
    // file that is no archive. It has to be told apart from the missing file in the next line.
    EXPECT_EQ(walk(rarFixtures() / "MANIFEST.md", RAR_TEST, calls).openResult, ERAR_BAD_ARCHIVE);
    EXPECT_EQ(walk(rarFixtures() / "no-such.rar", RAR_TEST, calls).openResult, ERAR_EOPEN);
}

// --- archives built here ---

TEST(UnrarBuilt, StoredMembersOfBothFormatsAcrossVolumesInBothNamings)
{
    // 48,890 bytes: 5000 lines of 6 fixed characters plus 18,890 digits. With the two short
    // members that makes 48,996, so at 9000 data bytes per volume the text has to cross several
    // volumes.
    std::string big;
    for (int i = 0; i < 5000; ++i)
        big += "line " + std::to_string(i) + "\n";
    // The three differ in kind: a text split across volumes, one of a few bytes, and a run of NUL
    // bytes that would come out short if a length were taken from a C string.
    const std::vector<rarwriter::Member> members
        = { { "a/one.txt", big }, { "two.txt", "second" }, { "three.bin", std::string(100, '\0') } };
    struct V {
        bool rar5;
        bool newNaming;
        const char* first;
        bool upperLater = false; // later volumes renamed in capitals, as copied from Windows
    };
    // "S.RAR" is followed by the writer's "S.r00": volume names match without regard to case.
    for (const V v :
        { V { false, true, "s.part1.rar" }, V { false, false, "s.rar" }, V { true, true, "s.part1.rar" },
            V { false, false, "S.RAR" }, V { true, true, "s.part1.rar", true } }) {
        SCOPED_TRACE(std::string(v.rar5 ? "rar5 " : "rar4 ") + v.first);
        testutil::TempDir dir;
        rarwriter::Options o;
        o.rar5 = v.rar5;
        o.newNaming = v.newNaming;
        o.volumeData = 9000;
        auto vols = rarwriter::write(dir.path() / v.first, members, o);
        ASSERT_GE(vols.size(), 4u);
        if (v.upperLater) {
            // Starts at 1, so the volume that is opened keeps its name and the name worked out for
            // the next one differs in case from what lies on disk. Only the file name is put in
            // capitals, as the folder's own name must stay valid.
            for (std::size_t i = 1; i < vols.size(); ++i) {
                const fs::path up = vols[i].parent_path()
                    / QString::fromStdString(vols[i].filename().string()).toUpper().toStdString();
                fs::rename(vols[i], up);
                vols[i] = up;
            }
        }
        Calls calls;
        const Listing l = walk(vols[0], RAR_TEST, calls);
        ASSERT_EQ(l.members.size(), 3u);
        EXPECT_EQ(l.members[0].sha, sha256(big));
        EXPECT_EQ(l.members[1].sha, sha256("second"));
        EXPECT_EQ(l.members[2].sha, sha256(std::string(100, '\0')));
        EXPECT_EQ(l.end, ERAR_END_ARCHIVE);
        // The volume that was opened is not announced, hence one less than the number written.
        EXPECT_EQ(calls.notified.size(), vols.size() - 1);
        EXPECT_TRUE(calls.asked.empty());
        EXPECT_TRUE(l.flags & ROADF_VOLUME);
    }
}

TEST(UnrarBuilt, VolumesWithoutEndBlocksAreFollowedWhileTheyExist)
{
    testutil::TempDir dir;
    rarwriter::Options o;
    // 130 data bytes at 50 per volume make three volumes: 40 of a and 10 of b, then 50 of b, then
    // 20 of b and 10 of c. So b.txt begins in the first, fills the second and ends in the third.
    o.volumeData = 50;
    o.newNaming = false;
    // Without an end block no volume says whether another follows, so the reader can tell only by
    // whether a file with the next name exists.
    o.endBlock = false;
    const auto vols = rarwriter::write(dir.path() / "old.rar",
        { { "a.txt", std::string(40, 'a') }, { "b.txt", std::string(80, 'b') },
            { "c.txt", std::string(10, 'c') } },
        o);
    ASSERT_EQ(vols.size(), 3u);
    Calls calls;
    const Listing l = walk(vols[0], RAR_TEST, calls);
    ASSERT_EQ(l.members.size(), 3u);
    EXPECT_EQ(l.members[1].sha, sha256(std::string(80, 'b')));
    EXPECT_EQ(l.members[2].sha, sha256(std::string(10, 'c')));
    EXPECT_EQ(l.end, ERAR_END_ARCHIVE);
    // Running out of files is the normal end here. Asking for a fourth volume would trouble the
    // user over an archive that is complete.
    EXPECT_TRUE(calls.asked.empty());
}

TEST(UnrarBuilt, DamagedDataAndHeadersAreReportedNotPassedOn)
{
    testutil::TempDir dir;
    // A stored member whose data does not match its CRC.
    rarwriter::Member bad { "bad.txt", "payload" };
    // Replaces the computed CRC in the header and leaves the data as it is, so the mismatch shows
    // after the data has been read.
    bad.crc = 0x12345678;
    for (bool rar5 : { false, true }) {
        rarwriter::Options o;
        o.rar5 = rar5;
        const auto p = rarwriter::write(
            dir.path() / (rar5 ? "crc5.rar" : "crc4.rar"), { bad, { "after.txt", "x" } }, o);
        Calls calls;
        const Listing l = walk(p[0], RAR_TEST, calls);
        // One entry, because walk() stops at the failing member and never reaches after.txt.
        ASSERT_EQ(l.members.size(), 1u);
        EXPECT_EQ(l.members[0].result, ERAR_BAD_DATA);
    }
    // A header cut short: the first member is fine, the second header is broken.
    const auto p = rarwriter::write(dir.path() / "cut.rar",
        { { "first.txt", "1" }, { "second-with-a-long-name.txt", "2" } }, rarwriter::Options {});
    // The whole archive is kept in `bytes`, as the second kind of damage below starts from it
    // again and not from the cut file.
    std::string bytes = testutil::readFile(p[0]);
    const auto at = bytes.find("second-with");
    // A RAR4 file header has 32 bytes before the name. Cutting 10 bytes before the name leaves 22
    // of them, so the file ends inside the fixed part of the second header.
    testutil::writeFile(p[0], bytes.substr(0, at - 10));
    Calls calls;
    const Listing l = walk(p[0], RAR_TEST, calls);
    ASSERT_EQ(l.members.size(), 1u);
    EXPECT_EQ(l.members[0].result, 0);
    EXPECT_EQ(l.end, ERAR_BAD_DATA);
    // A flipped byte in a header.
    bytes[at + 2] ^= 0x20;
    // Restores the full length with one letter of the name changed, the 'c' of "second" to 'C'.
    // The header still parses, so its CRC is what has to catch this.
    testutil::writeFile(p[0], bytes);
    EXPECT_EQ(walk(p[0], RAR_TEST, calls).end, ERAR_BAD_DATA);
}

TEST(UnrarBuilt, Rar5HashRecordsAreCheckedAndVersionsNamed)
{
    testutil::TempDir dir;
    // 3000 bytes go several times round the eight lanes of BLAKE2sp, which take 64 bytes each, 512
    // a round, so the check covers more than a first block.
    rarwriter::Member good { "good.bin", std::string(3000, 'g') };
    good.blake2 = true;
    rarwriter::Member old { "notes.txt", "first draft" };
    old.version = 2;
    rarwriter::Member bad { "bad.bin", std::string(100, 'b') };
    bad.blake2 = true;
    bad.badHash = true;
    rarwriter::Options o;
    o.rar5 = true;
    // The member with the wrong hash comes last because walk() stops at it; placed earlier it
    // would hide the others.
    const auto p = rarwriter::write(dir.path() / "b.rar", { good, old, bad }, o);
    Calls calls;
    const Listing l = walk(p[0], RAR_TEST, calls);
    ASSERT_EQ(l.members.size(), 3u);
    EXPECT_EQ(l.members[0].result, 0);
    // The version record becomes part of the name, after a semicolon, so older versions do not
    // take the name of the current file.
    EXPECT_EQ(l.members[1].name, "notes.txt;2");
    EXPECT_EQ(l.members[1].result, 0);
    EXPECT_EQ(l.members[2].result, ERAR_BAD_DATA);
}

TEST(UnrarBuilt, SelfExtractingStubsBeforeTheArchiveAreSkipped)
{
    testutil::TempDir dir;
    for (bool rar5 : { false, true }) {
        rarwriter::Options o;
        o.rar5 = rar5;
        const auto p = rarwriter::write(dir.path() / "plain.rar", { { "in.txt", "inside" } }, o);
        const fs::path sfx = dir.path() / "setup.exe";
        // The loose "Rar!" just before the archive is a decoy: it begins like the signature but
        // does not go on like it. The search has to pass it and find the real start at 2 + 70000 +
        // 4 = 70006.
        testutil::writeFile(sfx, "MZ" + std::string(70000, '\x90') + "Rar!" + testutil::readFile(p[0]));
        Calls calls;
        const Listing l = walk(sfx, RAR_TEST, calls);
        ASSERT_EQ(l.openResult, 0);
        ASSERT_EQ(l.members.size(), 1u);
        EXPECT_EQ(l.members[0].sha, sha256("inside"));
        // Cut inside the data: reported, not passed on as a shorter file.
        const std::string whole = testutil::readFile(sfx);
        // The member is stored, so its text stands in the file as it is. The cut leaves the header
        // intact and 3 of the 6 data bytes.
        testutil::writeFile(sfx, whole.substr(0, whole.find("inside") + 3));
        // `at(0)` throws when the list is empty, where an index would read past its end.
        EXPECT_EQ(walk(sfx, RAR_TEST, calls).members.at(0).result, ERAR_BAD_DATA);
    }
}

TEST(UnrarBuilt, SizesAboveFourGibibytesComeFromBothHalves)
{
    testutil::TempDir dir;
    for (bool rar5 : { false, true }) {
        rarwriter::Member m { "huge.iso", "only a header" };
        // Needs more than 32 bits, 0x140000007, while the data is 13 bytes long. Listing has to
        // report the header's value as it stands; the mismatch matters when the member is
        // unpacked.
        m.unpSize = 5ull * 1024 * 1024 * 1024 + 7;
        rarwriter::Options o;
        o.rar5 = rar5;
        const auto p = rarwriter::write(dir.path() / (rar5 ? "h5.rar" : "h4.rar"), { m }, o);
        Calls calls;
        const Listing l = walk(p[0], RAR_SKIP, calls, RAR_OM_LIST);
        ASSERT_EQ(l.members.size(), 1u);
        EXPECT_EQ(l.members[0].size, 5ull * 1024 * 1024 * 1024 + 7);
        // Unpacking finds the size wrong rather than claiming success.
        EXPECT_EQ(walk(p[0], RAR_TEST, calls).members[0].result, ERAR_BAD_DATA);
    }
}

TEST(UnrarBuilt, PackedSizesAboveFourGibibytesLeadToTheNextHeader)
{
    // RAR 2.9 blocks by hand: the first member claims 4 GiB + 4 packed bytes, and a sparse file
    // puts the next member's header right after them.
    const auto le = [](std::string& s, std::uint64_t v, int n) {
        // Writes the lowest byte first and drops what does not fit into n bytes. A packed size of
        // 0x100000004 written with n = 4 leaves just 4, which is why the upper half is written
        // separately.
        for (int i = 0; i < n; ++i)
            s += char((v >> (8 * i)) & 0xff);
    };
    // Puts the header CRC in front: the low 16 bits of the CRC32 over everything after it. The
    // body therefore has to be complete, name included, before this is called.
    const auto block = [](const std::string& body) {
        const std::uint32_t c = unrar::crc32(body);
        return std::string { char(c & 0xff), char((c >> 8) & 0xff) } + body;
    };
    // `pack` serves as packed and unpacked size alike, which fits a stored member. The fields
    // follow one another without gaps, so the order of the calls below is the file format itself.
    const auto fileHeader = [&](const std::string& name, std::uint64_t pack) {
        const bool large = pack > 0xffffffffu;
        std::string b(1, char(0x74));
        le(b, 0x8000 | (large ? 0x100 : 0), 2);
        // The header size counts the 2 CRC bytes that block() adds later: 32 fixed bytes, 8 more
        // for the upper halves of the sizes, then the name. For big.bin that is 32 + 8 + 7 = 47.
        le(b, 32 + (large ? 8 : 0) + name.size(), 2);
        le(b, pack, 4);
        le(b, pack, 4);
        b += char(3);
        le(b, 0, 8); // CRC and time
        b += char(29);
        b += char(0x30);
        le(b, name.size(), 2);
        le(b, 0100644, 4);
        // The upper halves come after the attributes and before the name, and flag 0x100 above
        // announces them. Without the flag a reader would take these 8 bytes for the start of the
        // name.
        if (large) {
            le(b, pack >> 32, 4);
            le(b, pack >> 32, 4);
        }
        return block(b + name);
    };
    // The sizes here count the CRC too: 2 + 1 + 2 + 2 + 6 = 13 for the main header, and 7 for the
    // end block, which has no further fields.
    std::string mainBody(1, char(0x73));
    le(mainBody, 0, 2);
    le(mainBody, 13, 2);
    mainBody += std::string(6, '\0');
    std::string endBody(1, char(0x7b));
    le(endBody, 0, 2);
    le(endBody, 7, 2);

    // High half 1, low half 4. A reader that used the low half alone would look for the next
    // header 4 bytes on and find zeros there.
    const std::uint64_t big = (std::uint64_t(1) << 32) + 4;
    // The length 7 is given because the signature ends in a NUL, which the constructor from a
    // plain C string would drop.
    const std::string head
        = std::string("Rar!\x1a\x07\x00", 7) + block(mainBody) + fileHeader("big.bin", big);
    const std::string tail = fileHeader("after.txt", 0) + block(endBody);
    testutil::TempDir dir;
    const fs::path arc = dir.path() / "big.rar";
    testutil::writeFile(arc, head);
    // Growing the file fills it with zeros, and a file system with sparse files sets aside no
    // space for them, so the test need not write 4 GiB.
    fs::resize_file(arc, head.size() + big);
    {
        // Opened for reading and writing, because `out` alone would empty the file. The braces
        // close the stream, so the tail is on file before the archive is opened.
        std::fstream f(arc, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(std::streamoff(head.size() + big));
        f.write(tail.data(), std::streamsize(tail.size()));
        ASSERT_TRUE(f.good());
    }

    Calls calls;
    // Listing with RAR_SKIP has to step over the packed bytes; testing would read more than 4 GiB
    // of zeros.
    const Listing l = walk(arc, RAR_SKIP, calls, RAR_OM_LIST);
    ASSERT_EQ(l.members.size(), 2u);
    EXPECT_EQ(l.members[0].name, "big.bin");
    EXPECT_EQ(l.members[0].size, big);
    EXPECT_EQ(l.members[1].name, "after.txt");
    EXPECT_EQ(l.end, ERAR_END_ARCHIVE);
}

TEST(UnrarBuilt, MethodsWithoutADecoderAreAnUnknownFormat)
{
    testutil::TempDir dir;
    rarwriter::Member old { "old.txt", "\x12\x34\x56\x78" };
    // Version and method together choose the decoder. 0x33 marks the data as compressed, so the
    // four bytes cannot be passed on as they are.
    old.unpVer = 15;
    old.method = 0x33;
    old.unpSize = 100;
    const auto p = rarwriter::write(dir.path() / "old.rar", { old });
    Calls calls;
    const Listing l = walk(p[0], RAR_TEST, calls);
    ASSERT_EQ(l.members.size(), 1u);
    EXPECT_EQ(l.members[0].result, ERAR_UNKNOWN_FORMAT);
    EXPECT_TRUE(calls.data.empty());

    // RAR5 data with a dictionary above 64 MiB (field value 10: 128 MiB) has no decoder here.
    rarwriter::Member big { "big.bin", std::string(64, 'x') };
    big.method = 3;
    big.unpSize = 1000;
    // The dictionary field starts at bit 10 and doubles 128 KiB for each step, so 10 gives 128 KiB
    // * 1024 = 128 MiB. The refusal rests on this header value, so the 64 bytes of data need not
    // be a valid stream.
    big.rar5CompInfo = std::uint64_t(10) << 10;
    rarwriter::Options five;
    five.rar5 = true;
    const auto p5 = rarwriter::write(dir.path() / "dict.rar", { big }, five);
    const Listing l5 = walk(p5[0], RAR_TEST, calls);
    ASSERT_EQ(l5.members.size(), 1u);
    EXPECT_EQ(l5.members[0].result, ERAR_UNKNOWN_FORMAT);

    // Data encrypted by RAR 2.0 (the version tells the cipher): no password is asked for.
    rarwriter::Member enc20 { "enc.txt", std::string(16, 'e') };
    enc20.unpVer = 20;
    enc20.extraFlags = 0x04;
    const auto p20 = rarwriter::write(dir.path() / "enc20.rar", { enc20, { "plain.txt", "p" } });
    Calls asking;
    // A password is at hand, so the count of 0 below shows that the cipher is refused before the
    // question is put, and not that an answer was lacking.
    asking.password = "secret";
    const Listing l20 = walk(p20[0], RAR_TEST, asking);
    ASSERT_EQ(l20.members.size(), 1u);
    EXPECT_EQ(l20.members[0].result, ERAR_UNKNOWN_FORMAT);
    EXPECT_EQ(asking.passwordAsks, 0);
}

TEST(UnrarBuilt, CommentsOfBothFormats)
{
    testutil::TempDir dir;
    for (bool rar5 : { false, true }) {
        rarwriter::Options o;
        o.rar5 = rar5;
        // The CR LF in the middle has to come back unchanged: a comment is handed on byte for
        // byte.
        o.comment = "Line one\r\nLine two";
        rarwriter::Member m { "f.txt", "x" };
        if (!rar5)
            m.fileComment = "about f";
        const auto p = rarwriter::write(dir.path() / (rar5 ? "c5.rar" : "c4.rar"), { m }, o);
        Calls calls;
        const Listing l = walk(p[0], RAR_SKIP, calls, RAR_OM_LIST);
        EXPECT_TRUE(l.flags & ROADF_COMMENT);
        EXPECT_EQ(l.comment, "Line one\r\nLine two");
        ASSERT_EQ(l.members.size(), 1u);
        // The writer's `fileComment` exists for RAR4 alone, so the RAR5 round expects an empty
        // text.
        EXPECT_EQ(l.members[0].comment, rar5 ? "" : "about f");
    }
    // RAR 1.5-2.x kept comments inside the main and file headers.
    rarwriter::Options o;
    o.oldComment = "old archive comment";
    rarwriter::Member m { "g.txt", "y" };
    m.unpVer = 20;
    m.oldComment = "old file comment";
    const auto p = rarwriter::write(dir.path() / "old.rar", { m, { "h.txt", "z" } }, o);
    Calls calls;
    const Listing l = walk(p[0], RAR_TEST, calls);
    EXPECT_TRUE(l.flags & ROADF_COMMENT);
    EXPECT_EQ(l.comment, "old archive comment");
    ASSERT_EQ(l.members.size(), 2u);
    EXPECT_EQ(l.members[0].comment, "old file comment");
    // The comment block lies inside the file header, ahead of the data. The right content here and
    // in the next member shows that the block was stepped over and the data found after it.
    EXPECT_EQ(l.members[0].sha, sha256("y"));
    EXPECT_EQ(l.members[1].sha, sha256("z"));
}

TEST(UnrarBuilt, OldStyleFileCommentsInBothLayoutsAreReadAndSkipped)
{
    testutil::TempDir dir;
    // One combination of layout options, applied to the commented members of the archive built for
    // it.
    struct Case {
        int version; // of the members and their comments: 15 or 20
        bool packedComment; // packed with the 1.5 method, which has no decoder here
        bool crcOverComment; // the header CRC taken over the whole header
    };
    const Case cases[] = { { 15, false, false }, { 20, false, false }, { 15, true, false },
        { 20, true, false }, { 20, false, true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << (c.packedComment ? " packed" : " stored")
                                        << (c.crcOverComment ? " whole CRC" : ""));
        const auto commented = [&](std::string name, std::string data, std::string comment) {
            rarwriter::Member m { std::move(name), std::move(data) };
            m.hostOs = 0;
            m.attr = 0x20;
            m.unpVer = c.version;
            m.oldCommentVer = c.version;
            m.crcOverComment = c.crcOverComment;
            m.oldComment = std::move(comment);
            // The comment text is not really packed here. These values merely claim it: 40 bytes
            // unpacked, version 15, and a check value that is never reached because that version
            // has no decoder. Version 15 is used for the version 20 cases too.
            if (c.packedComment)
                m.oldCommentPacked = rarwriter::PackedComment { 40, 15, 0x33, 0x1234 };
            return m;
        };
        rarwriter::Member a = commented("a.txt", "alpha", "about a");
        // Puts three old kinds of block between a.txt and b.txt. They are not members, so the
        // listing has to pass over them and still find the next file header.
        a.oldBlocksAfter = { 0x76, 0x77, 0x78 };
        rarwriter::Member b = commented("b.txt", "\x12\x34\x56\x78", "about b");
        // Overrides the version set by commented(), so b.txt needs the missing decoder in each
        // case, while its comment still follows the case.
        b.unpVer = 15; // RAR 1.5 method: listed, never unpacked
        b.method = 0x33;
        b.unpSize = 100;
        rarwriter::Member cc = commented("c.txt", "gamma", "about c");
        rarwriter::Options o;
        o.oldComment = "archive comment";
        o.extraMainFlags = 0x0004 | 0x0020; // locked, authenticity
        const auto p = rarwriter::write(dir.path() / "old.rar", { a, b, cc, { "d.txt", "delta" } }, o);

        Calls calls;
        const Listing l = walk(p[0], RAR_SKIP, calls, RAR_OM_LIST);
        EXPECT_EQ(l.end, ERAR_END_ARCHIVE);
        EXPECT_EQ(l.flags, ROADF_COMMENT | ROADF_LOCK | ROADF_SIGNED);
        EXPECT_EQ(l.comment, "archive comment");
        ASSERT_EQ(l.members.size(), 4u);
        // b.txt reports 100, the unpacked size from its header, and not the 4 bytes it is packed
        // into.
        const std::vector<std::pair<std::string, std::uint64_t>> want
            = { { "a.txt", 5 }, { "b.txt", 100 }, { "c.txt", 5 }, { "d.txt", 5 } };
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(l.members[i].name, want[i].first);
            EXPECT_EQ(l.members[i].size, want[i].second);
            EXPECT_EQ(l.members[i].result, 0);
        }
        EXPECT_EQ(l.members[0].comment, c.packedComment ? "" : "about a");
        // A comment that cannot be unpacked is reported through its state and leaves the member
        // itself listed as usual.
        EXPECT_EQ(l.members[0].cmtState, c.packedComment ? unsigned(ERAR_UNKNOWN_FORMAT) : 1u);
        EXPECT_EQ(l.members[2].comment, c.packedComment ? "" : "about c");
        EXPECT_EQ(l.members[3].cmtState, 0u);

        // Tested member by member: the 1.5 method alone is unknown, the stored data is verified.
        const Listing t = walk(p[0], RAR_TEST, calls, RAR_OM_EXTRACT, false);
        std::vector<int> results;
        std::vector<std::string> sha;
        for (const Member& m : t.members) {
            results.push_back(m.result);
            sha.push_back(m.sha);
        }
        // Since the walk was told to go on after errors, the failure of b.txt has to leave c.txt
        // and d.txt readable: its packed bytes are skipped and the next header is found.
        EXPECT_EQ(results, (std::vector<int> { 0, ERAR_UNKNOWN_FORMAT, 0, 0 }));
        EXPECT_EQ(
            sha, (std::vector<std::string> { sha256("alpha"), kEmpty, sha256("gamma"), sha256("delta") }));
    }
}

TEST(UnrarBuilt, OldStyleFileCommentsThatDoNotFitBreakOnlyTheirHeader)
{
    testutil::TempDir dir;
    // Block sizes below the comment header, beyond the file header, no room at all after the
    // name (size 1 here), and a CRC that fails.
    for (std::uint16_t size :
        { std::uint16_t(12), std::uint16_t(13 + 200), std::uint16_t(1), std::uint16_t(0) }) {
        SCOPED_TRACE(size);
        rarwriter::Member m { "bad.txt", "b" };
        m.unpVer = 20;
        m.oldComment = "comment";
        // The value 1 is a marker and no block size: with the comment text cleared the writer adds
        // no block, and the flag set by hand promises one that is not there.
        if (size == 1) {
            m.oldComment.clear();
            m.extraFlags = 0x0008; // the comment flag, and the header ends after the name
        } else if (size != 0) {
            // The comment block's own header takes 13 bytes, so 12 is one too few, and 13 + 200
            // reaches past the end of the file header that holds it.
            m.oldCommentSize = size;
        } else {
            // Method 0x30 is stored, and 7 is the true length of "comment", so the check value is
            // the one thing that does not fit.
            m.oldCommentPacked = rarwriter::PackedComment { 7, 20, 0x30, 0x4321 };
        }
        const auto p
            = rarwriter::write(dir.path() / "bad.rar", { { "ok.txt", "fine" }, m, { "next.txt", "n" } });
        Calls calls;
        const Listing l = walk(p[0], RAR_TEST, calls);
        if (size != 0) {
            // A comment block of impossible size makes the whole file header unusable, and with it
            // the way to the next one. The walk ends there, with ok.txt already delivered.
            EXPECT_EQ(l.end, ERAR_BAD_DATA);
            ASSERT_EQ(l.members.size(), 1u);
            EXPECT_EQ(l.members[0].sha, sha256("fine"));
        } else {
            // A stored comment whose CRC fails is not given out; the member itself is fine.
            EXPECT_EQ(l.end, ERAR_END_ARCHIVE);
            ASSERT_EQ(l.members.size(), 3u);
            EXPECT_EQ(l.members[1].cmtState, unsigned(ERAR_BAD_DATA));
            EXPECT_EQ(l.members[1].sha, sha256("b"));
        }
    }
}

TEST(UnrarFixtures, PackedOldStyleCommentsAreUnpacked)
{
    REQUIRE_FIXTURES();
    // The packed data of a real RAR 2.9 member serves as a packed comment of RAR 2.x layout.
    auto ctx = std::make_shared<Context>((rarFixtures() / "la-rar4-normal.rar").string());
    Scanner s(ctx);
    // Places the scanner at the start of the archive, ahead of the first next().
    s.openStart();
    Entry e;
    ASSERT_TRUE(s.next(e));
    // The first member is LibarchiveAddingTest.html. The archive is a single volume, so the first
    // segment holds all its packed bytes.
    const std::string packed = VolFile((rarFixtures() / "la-rar4-normal.rar").string())
                                   .readString(e.segments[0].offset, std::size_t(e.segments[0].size));
    testutil::TempDir dir;
    rarwriter::Options o;
    o.oldComment = packed;
    // An old comment block has 16 bits each for the size and the check value. The page's 20111
    // bytes fit, and of the CRC32 the low half is kept.
    o.oldCommentPacked = rarwriter::PackedComment { std::uint16_t(e.unpSize), e.unpVer, e.method,
        std::uint16_t(e.crc & 0xffff) };
    const auto p = rarwriter::write(dir.path() / "oc.rar", { { "x.txt", "x" } }, o);
    Calls calls;
    // Fetches the same page through the public interface, with a Calls object of its own, as the
    // text to compare the comment with.
    const std::string html = [&] {
        Calls c;
        RAROpenArchiveDataEx d {};
        const std::string name = (rarFixtures() / "la-rar4-normal.rar").string();
        d.ArcName = name.c_str();
        d.OpenMode = RAR_OM_EXTRACT;
        HANDLE h = RAROpenArchiveEx(&d);
        RARSetCallback(h, CALLBACK_, reinterpret_cast<std::intptr_t>(&c));
        RARHeaderData hd {};
        RARReadHeader(h, &hd);
        RARProcessFile(h, RAR_TEST, nullptr, nullptr);
        RARCloseArchive(h);
        return c.data;
    }();
    // Makes sure the reference text is right before anything is compared with it.
    ASSERT_EQ(sha256(html), kHtml);
    // The page is longer than the comment buffer of 16384 bytes: cut, and said so.
    const Listing l = walk(p[0], RAR_SKIP, calls, RAR_OM_LIST);
    EXPECT_EQ(l.cmtState, unsigned(ERAR_SMALL_BUF));
    // 16383 characters and the closing NUL fill the buffer of 16384. `comment` is empty in this
    // state, so the raw buffer is checked.
    EXPECT_EQ(l.cmtBuf, html.substr(0, 16383));
    // The same packed text as the comment of a member, inside its header.
    rarwriter::Member m { "y.txt", "y" };
    m.unpVer = 20;
    m.oldComment = packed;
    m.oldCommentPacked = o.oldCommentPacked;
    const auto pm = rarwriter::write(dir.path() / "fc.rar", { m, { "z.txt", "z" } });
    const Listing lm = walk(pm[0], RAR_TEST, calls);
    ASSERT_EQ(lm.members.size(), 2u);
    EXPECT_EQ(lm.members[0].cmtState, unsigned(ERAR_SMALL_BUF));
    // The comment being cut says nothing about the member: its data is still found behind the
    // header and verified.
    EXPECT_EQ(lm.members[0].sha, sha256("y"));
    EXPECT_EQ(lm.members[1].sha, sha256("z"));
    // A wrong check value gives no text.
    o.oldCommentPacked->crc16 ^= 1;
    // Written to the same path as before, so p[0] names the new file. The changed check value is
    // in `o` alone; the member above had its own copy.
    rarwriter::write(dir.path() / "oc.rar", { { "x.txt", "x" } }, o);
    EXPECT_EQ(walk(p[0], RAR_SKIP, calls, RAR_OM_LIST).cmtState, unsigned(ERAR_BAD_DATA));
}

namespace {

// Members of a real archive as they are packed, ready to be written into another.
std::vector<rarwriter::Member> packedMembers(const fs::path& arc)
{
    std::vector<rarwriter::Member> out;
    // Names are kept. Folders, links and stored members do not come along, so the result can be
    // shorter than the listing of the source archive.
    for (const rarwriter::PackedMember& p : rarwriter::packedMembersOf(arc))
        out.push_back(rarwriter::repacked(p, p.e.name));
    return out;
}

} // namespace

TEST(UnrarFixtures, CompressedMembersSplitAcrossVolumesAreJoinedBeforeDecoding)
{
    REQUIRE_FIXTURES();
    struct C {
        const char* source;
        bool rar5;
        std::vector<std::string> sha;
    };
    // The digests belong to the compressed members alone, in archive order. That is why the RAR4
    // row has three, without the link and the folders that the listing test expects.
    const std::vector<C> cases = {
        { "la-rar4-normal.rar", false, { kHtml, kTestTxt, kHtml } },
        { "la-rar5-multi.rar", true,
            { "7d89f86f9f69d744ffff3fc043e15bf89fc3ffc134ffcbb31d164a99bb8b67b0",
                "f81e6fceeeab366306b23466bf6bb3aac2875e0906dc20a8652be0696ceb15a2",
                "5e621f2b6ce8fed758c3df8221f994eda55d1e432c7cc4349c34a30ec2e1c43d",
                "2627f40180217252956edb9a426e8d3e344adaf89019d3bccbe04f6c3416dcdd" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        testutil::TempDir dir;
        rarwriter::Options o;
        o.rar5 = c.rar5;
        // Small enough that the packed streams are cut at many places, none of them chosen to suit
        // the decoder. It has to see each stream as if it had never been split.
        o.volumeData = 300;
        const auto vols
            = rarwriter::write(dir.path() / "j.part1.rar", packedMembers(rarFixtures() / c.source), o);
        ASSERT_GT(vols.size(), 4u);
        Calls calls;
        const Listing l = walk(vols[0], RAR_TEST, calls);
        ASSERT_EQ(l.members.size(), c.sha.size());
        for (std::size_t i = 0; i < c.sha.size(); ++i) {
            EXPECT_EQ(l.members[i].result, 0);
            EXPECT_EQ(l.members[i].sha, c.sha[i]);
        }
    }
}

TEST(UnrarFixtures, SkippingInASolidArchiveStillUnpacksTheFollowingMember)
{
    REQUIRE_FIXTURES();
    // Members of a solid archive share one dictionary, so the second can refer back to data of the
    // first. Skipping the first must therefore still bring the decoder up to date. The calls are
    // made by hand because walk() uses one operation for all members.
    for (const char* arc : { "rar3-solid.rar", "rar5-solid.rar" }) {
        SCOPED_TRACE(arc);
        Calls calls;
        RAROpenArchiveDataEx d {};
        const std::string name = (rarFixtures() / arc).string();
        d.ArcName = name.c_str();
        d.OpenMode = RAR_OM_EXTRACT;
        HANDLE h = RAROpenArchiveEx(&d);
        ASSERT_NE(h, nullptr);
        RARSetCallback(h, CALLBACK_, reinterpret_cast<std::intptr_t>(&calls));
        RARHeaderData hd {};
        ASSERT_EQ(RARReadHeader(h, &hd), 0);
        EXPECT_EQ(RARProcessFile(h, RAR_SKIP, nullptr, nullptr), 0);
        // Whatever is decoded while skipping stays inside the library and must not reach the
        // caller.
        EXPECT_TRUE(calls.data.empty());
        ASSERT_EQ(RARReadHeader(h, &hd), 0);
        EXPECT_EQ(RARProcessFile(h, RAR_TEST, nullptr, nullptr), 0);
        EXPECT_EQ(sha256(calls.data), kStest);
        RARCloseArchive(h);
    }
}

// --- names and paths ---

TEST(UnrarNames, UnicodeAndEightBitNamesBecomeUtf8)
{
    // high byte 0x04; flags 01 01 00 11: two chars with the high byte, one plain, then a run of
    // 2 copied from the 8-bit name.
    const std::string ascii = "\x10\x11"
                              "abc";
    // 0x53 is the flag byte 01 01 00 11. With the high byte 0x04, 0x10 and 0x11 become U+0410 and
    // U+0411, and 'a' stands for itself. The final 0 means a run of 0 + 2 characters, copied from
    // the same position in the 8-bit name: index 3, so "bc".
    const std::string enc = std::string("\x04") + char(0x53)
        + "\x10\x11"
          "a"
        + std::string(1, '\0');
    const std::u16string got = decodeRar4UnicodeName(ascii, std::string_view(enc));
    EXPECT_EQ(got, (std::u16string { 0x0410, 0x0411, u'a', u'b', u'c' }));
    EXPECT_EQ(utf16ToUtf8(got),
        "\xd0\x90\xd0\x91"
        "abc");
    // 8-bit names: the OEM code page of DOS and Windows, UTF-8 or Windows-1252 elsewhere.
    EXPECT_EQ(eightBitName("\x9a"
                           "bung \x84\xe1",
                  2),
        "\xc3\x9c"
        "bung \xc3\xa4\xc3\x9f");
    // A lone 0xE9 at the end is not valid UTF-8, so the name is read as Windows-1252, where it is
    // an e with an acute accent.
    EXPECT_EQ(eightBitName("caf\xe9", 3), "caf\xc3\xa9");
    testutil::TempDir dir;
    // The literal is split after \x9a because a hex escape takes in all hex digits that follow,
    // and the 'b' of the name is one.
    rarwriter::Member m { "\x9a"
                          "bung.txt",
        "x" };
    m.hostOs = 2;
    // The Unicode field follows the 8-bit name after a NUL in the header's name.
    rarwriter::Member uni { ascii + '\0' + enc, "z" };
    // This flag says that the name field holds both forms; without it the NUL and the encoded
    // bytes would count as part of the 8-bit name.
    uni.extraFlags = 0x200;
    const auto p = rarwriter::write(dir.path() / "oem.rar", { m, { "\xc3\xa4.txt", "y" }, uni });
    Calls calls;
    const Listing l = walk(p[0], RAR_TEST, calls);
    ASSERT_EQ(l.members.size(), 3u);
    EXPECT_EQ(l.members[0].name,
        "\xc3\x9c"
        "bung.txt");
    EXPECT_EQ(l.members[1].name, "\xc3\xa4.txt");
    EXPECT_EQ(l.members[2].name,
        "\xd0\x90\xd0\x91"
        "abc");
    EXPECT_EQ(l.members[2].result, 0);
}

TEST(UnrarNames, VolumeNamesFollowBothSchemes)
{
    // The number keeps its leading zeros (001 to 002) and grows when it must (99 to 100). In the
    // old scheme .rar leads to .r00, and after .r99 the letter moves on to .s00. The case of the
    // name is kept, and the dot in a folder's name is left alone.
    const std::vector<std::tuple<std::string, bool, std::string>> cases = {
        { "a.part1.rar", true, "a.part2.rar" },
        { "a.part09.rar", true, "a.part10.rar" },
        { "a.part99.rar", true, "a.part100.rar" },
        { "dir.v2/x.part001.rar", true, "dir.v2/x.part002.rar" },
        { "a.rar", false, "a.r00" },
        { "a.r00", false, "a.r01" },
        { "a.r99", false, "a.s00" },
        { "A.RAR", false, "A.R00" },
    };
    for (const auto& [in, newNaming, out] : cases)
        EXPECT_EQ(nextVolumeName(in, newNaming), out) << in;
    // Needs at least one digit after "part", in either case of letters; a bare ".part.rar" does
    // not count as a numbered volume.
    EXPECT_TRUE(hasPartNumber("x.Part12.RAR"));
    EXPECT_FALSE(hasPartNumber("x.part.rar"));
}

TEST(UnrarNames, OnlyNamesBelowTheFolderAreAccepted)
{
    // Empty parts and "." are dropped, but ".." is refused wherever it stands as a whole part,
    // even in "a/..", which would not leave the folder. A drive letter is refused in later parts
    // too, while names that merely contain two dots pass.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        { "a/b.txt", "a/b.txt" },
        { "./a//b/./c", "a/b/c" },
        { "..", std::nullopt },
        { "../x", std::nullopt },
        { "a/../../x", std::nullopt },
        { "a/..", std::nullopt },
        { "/etc/passwd", std::nullopt },
        { "C:/Windows/x", std::nullopt },
        { "c:x", std::nullopt },
        { "a/d:/x", std::nullopt },
        { ".", std::nullopt },
        { "..foo/bar..", "..foo/bar.." },
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(safeRelativePath(in), out) << in;
    // Depth is how many folders below the root the link lies, and so how many leading ".." it may
    // use: from depth 2 "../../c/d" still ends inside, from depth 1 "../../x" does not. A ".."
    // after a name is refused at any depth, as that name may itself be a link leading elsewhere.
    // The explicit lengths keep NUL bytes inside the strings, and such targets are refused.
    const std::vector<std::tuple<std::size_t, std::string, bool>> links = {
        { 2, "../c", true },
        { 2, "../../c/d", true },
        { 0, "x/y", true },
        { 0, "./x", true },
        { 0, "../x", false },
        { 1, "../../x", false },
        { 0, "/etc", false },
        { 3, "a/../b", false },
        { 0, "d/d/d/..", false },
        { 0, "", false },
        { 0, "C:/x", false },
        { 1, "..\\x", true },
        { 2, std::string("..\0", 3), false },
        { 2, std::string("x\0/../..", 9), false },
    };
    for (const auto& [depth, target, ok] : links)
        EXPECT_EQ(linkTargetAllowed(depth, target), ok) << depth << " " << target;
}

TEST(UnrarBuilt, HardLinksNameOnlyMembersExtractedIntoTheirOwnFolder)
{
    testutil::TempDir dir;
    // Redirection type 4 makes this a hard link to x, which the archive holds before it, so the
    // target has been extracted by the time the link is reached.
    rarwriter::Member h { "h", "" };
    h.symlinkTarget = "x";
    h.redirType = 4;
    rarwriter::Options five;
    five.rar5 = true;
    const auto p = rarwriter::write(dir.path() / "l.rar", { { "x", "from the archive" }, h }, five);
    const fs::path a = dir.path() / "a", b = dir.path() / "b";
    fs::create_directories(a);
    fs::create_directories(b);
    // Stands for a file that was there before, under the very name the link asks for. Linking to
    // it would tie extracted content to the user's own file.
    testutil::writeFile(b / "x", "the user's");
    // The link into the folder of its target is made; into another folder, where a file of the
    // same name stands that extraction did not write, it is refused.
    for (const fs::path& linkDest : { b, a }) {
        SCOPED_TRACE(linkDest);
        RAROpenArchiveDataEx d {};
        const std::string name = p[0].string();
        d.ArcName = name.c_str();
        d.OpenMode = RAR_OM_EXTRACT;
        HANDLE arc = RAROpenArchiveEx(&d);
        ASSERT_NE(arc, nullptr);
        RARHeaderData hd {};
        ASSERT_EQ(RARReadHeader(arc, &hd), 0);
        // The target goes to folder a in both rounds; what varies is the folder the link is sent
        // to.
        EXPECT_EQ(RARProcessFile(arc, RAR_EXTRACT, a.string().c_str(), nullptr), 0);
        ASSERT_EQ(RARReadHeader(arc, &hd), 0);
        const int linked = RARProcessFile(arc, RAR_EXTRACT, linkDest.string().c_str(), nullptr);
        RARCloseArchive(arc);
        if (linkDest == a) {
            EXPECT_EQ(linked, 0);
            // Compares the identity of the files and not their content, so a copy of x would not
            // pass.
            EXPECT_TRUE(fs::equivalent(a / "x", a / "h"));
        } else {
            EXPECT_EQ(linked, ERAR_ECREATE);
            EXPECT_FALSE(fs::exists(b / "h"));
        }
    }
    // Checked after both rounds: neither the refused link nor the one that was made may have
    // touched this file.
    EXPECT_EQ(testutil::readFile(b / "x"), "the user's");
}

TEST(UnrarChecksum, Blake2spMatchesItsPublishedValues)
{
    // Hashes the data in pieces of the given size, the last one holding whatever is left. `piece`
    // must not be 0, or the loop would never advance. For empty data update() is not called at
    // all, and the digest comes from final() alone.
    const auto hex = [](const std::string& data, std::size_t piece) {
        Blake2sp b;
        for (std::size_t i = 0; i < data.size(); i += piece)
            b.update(data.data() + i, std::min(piece, data.size() - i));
        unsigned char d[32];
        b.final(d);
        return QByteArray(reinterpret_cast<const char*>(d), 32).toHex().toStdString();
    };
    EXPECT_EQ(hex("", 1), "dd0e891776933f43c7d032b08a917e25741f8aa9a12c12e1cac8801500f2ca4f");
    std::string seq;
    for (int i = 0; i < 2000; ++i)
        seq += char(i & 0xff);
    // Feeding in any pieces gives one result.
    EXPECT_EQ(hex(seq, 1), hex(seq, 777));
    // Pieces of one 64-byte block against the whole at once. Together with the sizes above, 1 and
    // 777, this covers pieces below, at and above the block size, and ends that fall inside a
    // block.
    EXPECT_EQ(hex(seq, 64), hex(seq, 2000));
}

TEST(UnrarTempFile, PackedDataNeverGetsANameInTheTemporaryFolder)
{
    // Decrypted packed data passes through this file: nothing may be left for others to open.
    testutil::TempDir dir;
    // Kept apart from the value so that the end of the test can tell a variable that was unset
    // from one that was empty. The whole process shares it, so later tests would otherwise inherit
    // a folder that is gone.
    const bool wasSet = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray saved = qgetenv("TMPDIR");
    qputenv("TMPDIR", QByteArray::fromStdString(dir.path().string()));
    {
        TempFile t;
        t.write(std::string(3u << 20, 's')); // past the write buffer
        t.write("end");
        t.rewind();
        // Checked while the file is open and holds data, the time when a name in the folder would
        // give others a way to it.
        EXPECT_TRUE(fs::is_empty(dir.path()));
        // The path still has to open from within this process although the folder shows no entry.
        const std::string back = testutil::readFile(t.path());
        EXPECT_EQ(back.size(), (3u << 20) + 3);
        // The last 's' of the long run followed by "end": the two writes meet in order, with
        // nothing lost where the buffer was emptied. These checks are EXPECT, so a failure still
        // reaches the code that restores TMPDIR.
        EXPECT_EQ(back.substr(back.size() - 4), "send");
    }
    if (wasSet)
        qputenv("TMPDIR", saved);
    else
        qunsetenv("TMPDIR");
    // The braces above have ended the life of the TempFile, so this checks that its removal leaves
    // nothing behind either.
    EXPECT_TRUE(fs::is_empty(dir.path()));
}
