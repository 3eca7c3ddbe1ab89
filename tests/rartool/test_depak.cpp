// SPDX-License-Identifier: GPL-3.0-or-later
// The built Depak run as a user runs it: arguments, standard input, standard output, files.
#include "platform/unrar/scanner.h"
#include "platform/unrar/unrar.h"
#include "rartool/depak.h"
#include "rarwriter.h"
#include "test_utils.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Folder of real RAR archives under the test fixtures. It may be absent, so the tests that read
// from it check for one of its files first and skip themselves when it is not there.
fs::path rarFixtures() { return testutil::fixturesDir() / "rar"; }

// What a child left behind. Only standard output is kept, since standard error goes to /dev/null.
// An exitCode of -1 means there was no normal exit: a pipe or the start failed, or a signal ended
// the child.
struct Result {
    std::string out;
    int exitCode = -1;
};

// A program run in `cwd` with `input` on its standard input (it must fit a pipe); its standard
// output and exit code. Started by posix_spawn, not QProcess: Qt starts a child with
// clone(CLONE_VM | CLONE_VFORK), and ThreadSanitizer's bookkeeping for that clone runs in the
// child on this thread's own state, after which it sees none of this thread's locks and reports
// every lane of an in-process decoding as a race.
Result run(const std::vector<std::string>& args, const fs::path& cwd, const std::string& input = {})
{
    Result r;
    // Close-on-exec keeps both ends of both pipes out of the child, apart from the copies dup2
    // makes as descriptors 0 and 1, which do not carry the flag. If the child also held in[1], it
    // would be a writer of its own standard input and would wait for an end of input that could
    // not come.
    int in[2];
    int out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return r;
    }
    posix_spawn_file_actions_t fa;
    ::posix_spawn_file_actions_init(&fa);
    ::posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    ::posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    ::posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
    // A pipe's reader that goes away stops the child as it would stop it in a shell.
    posix_spawnattr_t attr;
    ::posix_spawnattr_init(&attr);
    // This is needed because the code below sets SIGPIPE to ignored in this process, and an
    // ignored signal stays ignored across exec. Without the reset, a child started after the first
    // call with input would get EPIPE from its writes instead of the signal.
    sigset_t def;
    sigemptyset(&def);
    sigaddset(&def, SIGPIPE);
    ::posix_spawnattr_setsigdefault(&attr, &def);
    ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    // The pointers refer to the strings of `args`, which outlive the spawn call. The const_cast
    // only satisfies the signature, which takes plain char pointers. The list has to end in a null
    // pointer, hence the one extra place reserved.
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // The p form looks a name without a slash up in PATH, which "bash" and "taskset" rely on. It
    // returns the error number itself and need not set errno, so the message below is built from
    // `spawned`.
    const int spawned = ::posix_spawnp(&pid, argv[0], &fa, &attr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&fa);
    ::posix_spawnattr_destroy(&attr);
    ::close(in[0]);
    ::close(out[1]);
    // The parent's copies of the child's ends are closed by now. Had out[1] stayed open here, the
    // read loop would see no end of output after the child exits; had in[0] stayed open, a write
    // to a child that is gone would not fail.
    if (spawned == 0 && !input.empty()) {
        // A child that ended before reading fails the write instead of ending this process.
        std::signal(SIGPIPE, SIG_IGN);
        // One write has to take the whole input, because it happens before any output is read.
        // With more than a pipe holds, the child could block on its output while this process
        // blocks on its input. Closing in[1] afterwards gives the child its end of input, at once
        // when `input` is empty.
        EXPECT_EQ(::write(in[1], input.data(), input.size()), ssize_t(input.size()));
    }
    ::close(in[1]);
    // The other three descriptors are closed already, so out[0] is the last one to give back, and
    // there is no child to wait for.
    if (spawned != 0) {
        ::close(out[0]);
        ADD_FAILURE() << "cannot start " << args[0] << ": " << std::strerror(spawned);
        return r;
    }
    // One limit for the whole run rather than for each read: the time left is worked out anew on
    // each pass, so a child that keeps trickling output is stopped after 30 seconds too. The
    // steady clock does not jump when the system time is set.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    char buf[1 << 16];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p { out[0], POLLIN, 0 };
        if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) == 0) {
            // After the kill the code still goes on to waitpid, so the child is reaped. Its status
            // then says it was ended by a signal, and exitCode becomes -1.
            ADD_FAILURE() << args[0] << " did not finish";
            ::kill(pid, SIGKILL);
            break;
        }
        // The end of output shows as a read of 0 bytes, once the last holder of the pipe's write
        // end has closed it. For a shell that means the commands it started as well. Poll also
        // wakes for that hang-up, so the loop does not sit out its limit.
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        r.out.append(buf, std::size_t(n));
    }
    ::close(out[0]);
    int status = 0;
    // Waiting comes after the output is drained, as a child with more output than the pipe holds
    // could not exit before that. An interrupted wait is repeated, or the status would be read as
    // 0 and taken for a clean exit.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

const std::string kDepak = ZARN_BIN_DIR "/Depak";

// Puts the program's path in front as argument 0 and passes the rest on as UTF-8. An empty QString
// arrives as an empty argument, not as a missing one, and the usage test depends on that
// difference.
Result runDepak(const QStringList& args, const fs::path& cwd, const std::string& input = {})
{
    std::vector<std::string> all { kDepak };
    for (const QString& a : args)
        all.push_back(a.toStdString());
    return run(all, cwd, input);
}

QString q(const fs::path& p) { return QString::fromStdString(p.string()); }

// Compared byte for byte. Each line starts with CR LF instead of ending with it, and only the last
// one has a line end after it as well.
const std::string kUsage = "\r\nDEPAK.   This is a simple example of UNRAR.DLL usage\r\n"
                           "\r\nSyntax:\r\n"
                           "\r\nDEPAK X <Archive>     extract archive contents"
                           "\r\nDEPAK T <Archive>     test archive contents"
                           "\r\nDEPAK P <Archive>     print archive contents to stdout"
                           "\r\nDEPAK L <Archive>     view archive contents\r\n";

// The text expected before the members: the archive's name as it was given on the command line,
// then nine yes/no lines. `f` answers in the order of `labels`, so f[0] is Volume, f[1] Comment,
// f[4] New naming and f[8] First volume. It must hold nine values, because the index is not
// checked.
std::string block(const std::string& name, const std::vector<bool>& f)
{
    static const char* labels[] = { "Volume:", "Comment:", "Locked:", "Solid:", "New naming:",
        "Authenticity:", "Recovery:", "Encr.headers:", "First volume:" };
    std::string s = "\r\nArchive " + name + "\r\n";
    for (int i = 0; i < 9; ++i) {
        std::string l = labels[i];
        // Answers start in column 18: "Volume:" has 7 characters and gets 10 spaces,
        // "Authenticity:" has 13 and gets 4. A label longer than 17 would make the unsigned
        // difference wrap round.
        s += "\r\n" + l + std::string(17 - l.size(), ' ') + (f[std::size_t(i)] ? "yes" : "no");
    }
    return s + "\r\n---------------------------\r\n";
}

// Nine times "no". Tests that expect a "yes" copy it and set single entries. The parentheses
// matter, as braces would make a vector of two elements.
const std::vector<bool> kNone(9, false);

} // namespace

// The cases are no argument, too few, too many, a letter that is no command, and an empty command.
// All of them end with exit code 0, so a caller can tell them from a good run by the output alone.
TEST(DepakCommandLine, WrongArgumentsPrintTheUsageAndExitZero)
{
    testutil::TempDir dir;
    const std::vector<QStringList> cases
        = { {}, { QStringLiteral("x") }, { QStringLiteral("x"), QStringLiteral("a"), QStringLiteral("b") },
              { QStringLiteral("z"), QStringLiteral("a.rar") }, { QString(), QStringLiteral("a.rar") } };
    for (const auto& args : cases) {
        const Result r = runDepak(args, dir.path());
        EXPECT_EQ(r.out, kUsage) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(r.exitCode, 0);
    }
}

// Calls the parser directly, without a child. `m` starts without a value and is read only after
// parseCommand has returned true; the ASSERT ends the test before a failed parse could lead to
// that read.
TEST(DepakCommandLine, OnlyTheFirstLetterCountsInEitherCase)
{
    depak::Mode m;
    const std::vector<std::pair<std::string, depak::Mode>> cases
        = { { "x", depak::Mode::Extract }, { "Xyz", depak::Mode::Extract }, { "t", depak::Mode::Test },
              { "PRINT", depak::Mode::Print }, { "list", depak::Mode::List } };
    for (const auto& [arg, mode] : cases) {
        ASSERT_TRUE(depak::parseCommand(arg, m)) << arg;
        EXPECT_EQ(m, mode) << arg;
    }
    EXPECT_FALSE(depak::parseCommand("a", m));
}

TEST(DepakOutput, NameColumnsCountCharacters)
{
    EXPECT_EQ(depak::nameColumn("abc", 5), "abc  ");
    // The first letter takes two bytes in UTF-8, so the name is 4 bytes but 3 characters, and a
    // width of 5 adds two spaces, not one. The literal is split because "b" and "c" are hex digits
    // and would otherwise be read as part of the escape before them.
    EXPECT_EQ(depak::nameColumn("\xc3\xa4"
                                "bc",
                  5),
        "\xc3\xa4"
        "bc  ");
    // The width is a minimum: a longer name is left whole and gets no space added.
    EXPECT_EQ(depak::nameColumn("abcdef", 5), "abcdef");
    // The size comes as a low and a high 32-bit half: 0x2a + 1 * 2^32 = 42 + 4294967296 =
    // 4294967338. The name fills 39 columns, then come a space and the size, set to the right in
    // ten.
    EXPECT_EQ(depak::listLine("f", 0x2a, 1), "f" + std::string(38, ' ') + " 4294967338");
    // The high half with all bits but the top one set: 0x7fffffff * 2^32 + 7 =
    // 9223372032559808519. That is 19 digits, so a size wider than its ten columns is printed
    // whole and only pushes the line out.
    EXPECT_EQ(depak::listLine("f", 7, 0x7fffffff), "f" + std::string(38, ' ') + " 9223372032559808519");
}

TEST(DepakOutput, OpenErrorsPrintTheirTextOnItsOwnLine)
{
    testutil::TempDir dir;
    testutil::writeFile(dir.path() / "junk.rar", "this is not an archive at all");
    // The error text is the entire output: no block of archive flags comes before it and no line
    // end after it.
    EXPECT_EQ(runDepak({ QStringLiteral("t"), QStringLiteral("missing.rar") }, dir.path()).out,
        "\r\nCannot open missing.rar");
    const Result r = runDepak({ QStringLiteral("L"), QStringLiteral("junk.rar") }, dir.path());
    EXPECT_EQ(r.out, "\r\njunk.rar is not RAR archive");
    EXPECT_EQ(r.exitCode, 0);
    // A main header whose CRC does not match.
    const auto p = rarwriter::write(dir.path() / "main.rar", { { "a.txt", "a" } });
    std::string bytes = testutil::readFile(p[0]);
    // The signature takes the first seven bytes, so index 10 is the fourth byte of the main
    // header. It lies behind the header's own two checksum bytes and its type, among the data the
    // checksum covers. The signature stays whole, which makes this a broken header and not a file
    // that is no archive.
    bytes[7 + 3] ^= 0x40;
    testutil::writeFile(p[0], bytes);
    EXPECT_EQ(runDepak({ QStringLiteral("x"), QStringLiteral("main.rar") }, dir.path()).out,
        "\r\nmain.rar: archive header broken");
}

TEST(DepakOutput, ListShowsTheBlockTheColumnsAndSizesAboveFourGibibytes)
{
    testutil::TempDir dir;
    rarwriter::Member huge { "huge.iso", "x" };
    // Only the header claims this size; the member holds a single byte. Listing goes by the
    // headers, so no large file is needed. 0x123456789 is 4886718345, more than 32 bits can hold.
    huge.unpSize = 0x123456789ull;
    const std::string longName(45, 'n');
    rarwriter::write(dir.path() / "l.rar", { { "a.txt", "12345" }, huge, { longName, "" } });
    const Result r = runDepak({ QStringLiteral("l"), QStringLiteral("l.rar") }, dir.path());
    // "File", 42 spaces and "Size" make 50 columns, as wide as the rule below them and as 39 for
    // the name, a space and 10 for the size. The 45-letter name runs over its 39 columns, and its
    // size follows after a space, still filled to ten.
    const std::string want = block("l.rar", kNone) + "\r\nFile" + std::string(42, ' ') + "Size" + "\r\n"
        + std::string(50, '-') + "\r\na.txt" + std::string(34, ' ') + "          5" + "\r\nhuge.iso"
        + std::string(31, ' ') + " 4886718345" + "\r\n" + longName + " " + std::string(9, ' ') + "0";
    EXPECT_EQ(r.out, want);
}

TEST(DepakOutput, ArchiveFlagsAnswerInTheirOwnLines)
{
    // Flags none of the real archives carry: authenticity, and RAR5's lock and recovery bits.
    testutil::TempDir dir;
    struct Case {
        bool rar5;
        std::uint16_t flags;
        std::vector<bool> want;
    };
    // The first two rows are old-format archives: 0x0020 turns on Authenticity, 0x0004 with 0x0040
    // turns on Locked and Recovery. In RAR5 other bits, 0x10 with 0x08, give those same two
    // answers, and New naming is "yes" there whatever the flags say.
    const std::vector<Case> cases = {
        { false, 0x0020, { false, false, false, false, false, true, false, false, false } },
        { false, 0x0004 | 0x0040, { false, false, true, false, false, false, true, false, false } },
        { true, 0x10 | 0x08, { false, false, true, false, true, false, true, false, false } },
    };
    for (const auto& c : cases) {
        rarwriter::Options o;
        o.rar5 = c.rar5;
        o.extraMainFlags = c.flags;
        rarwriter::write(dir.path() / "f.rar", { { "a", "a" } }, o);
        const Result r = runDepak({ QStringLiteral("t"), QStringLiteral("f.rar") }, dir.path());
        EXPECT_EQ(r.out, block("f.rar", c.want) + "\r\nTesting a" + std::string(44, ' ') + " Ok") << c.flags;
    }
}

TEST(DepakOutput, ListShowsArchiveAndFileComments)
{
    if (!fs::exists(rarFixtures() / "rar3-comment-plain.rar"))
        GTEST_SKIP() << "RAR fixtures absent: " << rarFixtures();
    testutil::TempDir dir;
    const fs::path arc = rarFixtures() / "rar3-comment-plain.rar";
    const Result r = runDepak({ QStringLiteral("L"), q(arc) }, dir.path());
    std::vector<bool> f = kNone;
    f[1] = true;
    // A comment follows the line it belongs to, the archive's after the block and a file's after
    // that file's line. Its bytes are printed as stored, so the "\n" at the end of these texts
    // stays and the CR LF that closes the comment comes on top of it.
    EXPECT_EQ(r.out,
        block(arc.string(), f) + "\r\nComment:\r\nRARcomment\n\r\n" + "\r\nFile" + std::string(42, ' ')
            + "Size" + "\r\n" + std::string(50, '-') + "\r\nfile1.txt" + std::string(30, ' ') + "          0"
            + "\r\nComment:\r\nComment1v2\n\r\n" + "\r\nfile2.txt" + std::string(30, ' ') + "          0"
            + "\r\nComment:\r\nComment2v2\n\r\n");
}

TEST(DepakOutput, OldStyleArchivesWithFileCommentsListAndExtract)
{
    testutil::TempDir dir;
    rarwriter::Member a { "a.txt", "alpha" };
    a.unpVer = 20;
    a.oldComment = "about a";
    // Puts one more old-style block between the two members. That b.txt is still listed and
    // extracted shows that reading steps over such a block to the next file header.
    a.oldBlocksAfter = { 0x76 };
    rarwriter::Member b { "b.txt", "beta" };
    b.unpVer = 15;
    b.oldCommentVer = 15;
    b.oldComment = "about b";
    rarwriter::Options o;
    o.oldComment = "old";
    rarwriter::write(dir.path() / "old.rar", { a, b }, o);
    std::vector<bool> f = kNone;
    f[1] = true;
    const Result l = runDepak({ QStringLiteral("L"), QStringLiteral("old.rar") }, dir.path());
    EXPECT_EQ(l.out,
        block("old.rar", f) + "\r\nComment:\r\nold\r\n" + "\r\nFile" + std::string(42, ' ') + "Size" + "\r\n"
            + std::string(50, '-') + "\r\na.txt" + std::string(34, ' ') + "          5"
            + "\r\nComment:\r\nabout a\r\n" + "\r\nb.txt" + std::string(34, ' ') + "          4"
            + "\r\nComment:\r\nabout b\r\n");
    const Result x = runDepak({ QStringLiteral("X"), QStringLiteral("old.rar") }, dir.path());
    // Only the end of the output is compared here, as the block and the comment are covered by the
    // listing above. The last member's " Ok" and the two files show that extraction went through
    // to the end.
    EXPECT_TRUE(x.out.ends_with("b.txt" + std::string(40, ' ') + " Ok")) << x.out;
    EXPECT_EQ(testutil::readFile(dir.path() / "a.txt"), "alpha");
    EXPECT_EQ(testutil::readFile(dir.path() / "b.txt"), "beta");
}

TEST(DepakOutput, ExtractWritesFilesAndFillsNamesTo45)
{
    testutil::TempDir dir;
    const std::string exact(45, 'e');
    // The stored name has backslashes. It is expected to be shown with slashes, and its parts are
    // expected to become real folders on disk.
    rarwriter::Member win { "win\\dir\\file.txt", "from windows" };
    win.hostOs = 2;
    win.attr = 0x20;
    rarwriter::write(dir.path() / "x.rar", { { "short.txt", "s" }, { exact, "45" }, win });
    const Result r = runDepak({ QStringLiteral("xtract"), QStringLiteral("x.rar") }, dir.path());
    // Names are filled to 45 columns before " Ok": "short.txt" has 9 characters and gets 36
    // spaces, "win/dir/file.txt" has 16 and gets 29. The 45-letter name gets none and touches the
    // space of " Ok". The command "xtract" counts as X by its first letter.
    EXPECT_EQ(r.out,
        block("x.rar", kNone) + "\r\nExtracting short.txt" + std::string(36, ' ') + " Ok" + "\r\nExtracting "
            + exact + " Ok" + "\r\nExtracting win/dir/file.txt" + std::string(29, ' ') + " Ok");
    EXPECT_EQ(testutil::readFile(dir.path() / "short.txt"), "s");
    EXPECT_EQ(testutil::readFile(dir.path() / exact), "45");
    EXPECT_EQ(testutil::readFile(dir.path() / "win" / "dir" / "file.txt"), "from windows");

    // A name longer than the 260-byte header field is shown cut before a whole character and
    // extracted under its full name.
    std::string seg;
    for (int i = 0; i < 25; ++i)
        seg += "\xc3\xa4";
    // One letter, six parts of 50 bytes and five slashes make 306 bytes. The first five parts with
    // their slashes end at byte 256. One two-byte letter of the sixth brings that to 258, and a
    // second would need 260, which leaves no room for the closing zero in a 260-byte field. So 258
    // bytes are shown.
    const std::string deep = "a" + seg + "/" + seg + "/" + seg + "/" + seg + "/" + seg + "/" + seg;
    rarwriter::write(dir.path() / "long.rar", { { deep, "deep" } });
    const Result l = runDepak({ QStringLiteral("x"), QStringLiteral("long.rar") }, dir.path());
    EXPECT_EQ(l.out, block("long.rar", kNone) + "\r\nExtracting " + deep.substr(0, 258) + " Ok");
    EXPECT_EQ(testutil::readFile(dir.path() / deep), "deep");
}

TEST(DepakOutput, PrintWritesTheBytesBetweenTheLineAndOk)
{
    testutil::TempDir dir;
    rarwriter::Options o;
    o.rar5 = true;
    o.comment = "Hello\r\nthere";
    rarwriter::write(dir.path() / "p.rar", { { "t.txt", "two\nlines" } }, o);
    const Result r = runDepak({ QStringLiteral("P"), QStringLiteral("p.rar") }, dir.path());
    std::vector<bool> f = kNone;
    f[1] = true; // comment
    f[4] = true; // RAR5 always names volumes .partN.rar
    // The data starts on a line of its own and " Ok" follows its last byte directly. The bare "\n"
    // inside it comes out unchanged, so the output can be used as the member's exact bytes plus
    // the text around them.
    EXPECT_EQ(r.out,
        block("p.rar", f) + "\r\nComment:\r\nHello\r\nthere\r\n" + "\r\nPrinting t.txt" + std::string(40, ' ')
            + "\r\ntwo\nlines Ok");
}

TEST(DepakOutput, ProcessErrorsEndTheLoopAfterTheLine)
{
    testutil::TempDir dir;
    rarwriter::Member bad { "bad.txt", "data" };
    // A stored checksum that does not match the data. The error text takes the place of " Ok"
    // without a space before it, and never.txt is not even named, because the loop ends there.
    bad.crc = 1;
    rarwriter::write(dir.path() / "c.rar", { { "good.txt", "g" }, bad, { "never.txt", "n" } });
    const Result r = runDepak({ QStringLiteral("t"), QStringLiteral("c.rar") }, dir.path());
    EXPECT_EQ(r.out,
        block("c.rar", kNone) + "\r\nTesting good.txt" + std::string(37, ' ') + " Ok" + "\r\nTesting bad.txt"
            + std::string(38, ' ') + "CRC error");
    // Extracted, the member that fails its check leaves no file behind.
    const Result x = runDepak({ QStringLiteral("x"), QStringLiteral("c.rar") }, dir.path());
    EXPECT_TRUE(x.out.ends_with("Extracting bad.txt" + std::string(38, ' ') + "CRC error")) << x.out;
    EXPECT_EQ(testutil::readFile(dir.path() / "good.txt"), "g");
    EXPECT_FALSE(fs::exists(dir.path() / "bad.txt"));

    // A header cut in the middle.
    const auto p = rarwriter::write(dir.path() / "h.rar", { { "one.txt", "1" }, { "two-two-two.txt", "2" } });
    const std::string bytes = testutil::readFile(p[0]);
    // Finds the second member by its name and cuts five bytes before it, inside the fixed fields
    // of that header. The first member is whole and still tests " Ok"; the error then gets its own
    // line, as there is no name to print.
    testutil::writeFile(p[0], bytes.substr(0, bytes.find("two-two") - 5));
    const Result h = runDepak({ QStringLiteral("t"), QStringLiteral("h.rar") }, dir.path());
    EXPECT_EQ(h.out,
        block("h.rar", kNone) + "\r\nTesting one.txt" + std::string(38, ' ') + " Ok"
            + "\r\nFile header broken");
}

TEST(DepakPrompts, AMissingVolumeIsAskedForOnTheConsole)
{
    testutil::TempDir dir;
    rarwriter::Options o;
    // With 100 bytes of data to a volume, 250 bytes are split into 100, 100 and 50, hence the
    // three volumes checked below.
    o.volumeData = 100;
    const auto vols
        = rarwriter::write(dir.path() / "v.part1.rar", { { "big.txt", std::string(250, 'b') } }, o);
    ASSERT_EQ(vols.size(), 3u);
    fs::rename(vols[1], dir.path() / "moved.rar");
    // The input is two answers. The empty line means "try again": the volume is still missing, so
    // the question comes a second time, and "Q" then gives up. The answers are not echoed, as they
    // come from a pipe, so the texts follow each other directly.
    const Result r = runDepak({ QStringLiteral("t"), QStringLiteral("v.part1.rar") }, dir.path(), "\nQ\n");
    const std::string ask = "\r\nInsert disk with v.part2.rar and press 'Enter' or enter 'Q' to exit ";
    std::vector<bool> f = kNone;
    f[0] = f[4] = f[8] = true;
    EXPECT_EQ(r.out,
        block("v.part1.rar", f) + "\r\nTesting big.txt" + std::string(38, ' ') + ask + ask
            + "Volume open error");
    // Put back before the answer: the run goes on.
    fs::rename(dir.path() / "moved.rar", vols[1]);
    // The volume is in its place before Depak starts and the input is empty, so this run can end
    // in " Ok" only if no question has to be answered.
    const Result ok = runDepak({ QStringLiteral("t"), QStringLiteral("v.part1.rar") }, dir.path());
    EXPECT_NE(ok.out.find("big.txt" + std::string(38, ' ') + " Ok"), std::string::npos);
}

TEST(DepakPrompts, TheEndOfTheInputStopsAVolumeQuestion)
{
    testutil::TempDir dir;
    rarwriter::Options o;
    o.volumeData = 100;
    const auto vols
        = rarwriter::write(dir.path() / "v.part1.rar", { { "big.txt", std::string(250, 'b') } }, o);
    fs::remove(vols[1]);
    // No answer at all, not even an empty line. If the end of the input counted as "try again",
    // the question would repeat without end, and only the time limit in run() would stop it.
    const Result r = runDepak({ QStringLiteral("t"), QStringLiteral("v.part1.rar") }, dir.path(), "");
    EXPECT_TRUE(r.out.ends_with("to exit Volume open error")) << r.out;
}

TEST(DepakPrompts, AnEncryptedMemberAsksForThePassword)
{
    if (!fs::exists(rarFixtures() / "rar5-psw.rar"))
        GTEST_SKIP() << "RAR fixtures absent: " << rarFixtures();
    testutil::TempDir dir;
    const Result r
        = runDepak({ QStringLiteral("x"), q(rarFixtures() / "rar5-psw.rar") }, dir.path(), "password\n");
    // The question comes in the middle of the member's line, after the filled name and before any
    // result. Only the question is checked, so the test says nothing about how the extraction
    // ends.
    EXPECT_NE(r.out.find("\r\nExtracting stest1.txt" + std::string(35, ' ')
                  + "\r\nPlease enter the password for this archive: "),
        std::string::npos)
        << r.out;
}

TEST(DepakSafety, NamesAndLinksLeadingOutOfTheFolderAreRefused)
{
    testutil::TempDir dir;
    const fs::path work = dir.path() / "work";
    fs::create_directories(work);
    struct Case {
        rarwriter::Member m;
        bool rar5;
    };
    rarwriter::Member link4 { "up", "" };
    link4.symlinkTarget = "../outside";
    rarwriter::Member abs4 { "/tmp/zarn-abs-test.txt", "a" };
    rarwriter::Member drive { "C:\\evil.txt", "d" };
    drive.hostOs = 2;
    // The ways out that are tried: ".." in front, ".." behind a folder with backslashes, an
    // absolute path, a drive letter, and a link to a place above the folder. The link and the
    // plain ".." are tried in both formats, since the two store names and links differently.
    const std::vector<Case> cases
        = { { { "../escape.txt", "e" }, false }, { { "a\\..\\..\\escape.txt", "e" }, false }, { abs4, false },
              { drive, false }, { link4, false }, { link4, true }, { { "../escape.txt", "e" }, true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m.name);
        rarwriter::Options o;
        o.rar5 = c.rar5;
        // The refused member stands between two harmless ones. ok.txt shows that extraction had
        // started, and the absence of after.txt shows that the refusal ended the run instead of
        // passing over one member.
        rarwriter::write(work / "evil.rar", { { "ok.txt", "fine" }, c.m, { "after.txt", "never" } }, o);
        testutil::writeFile(work / "up", "mine"); // the user's file under the refused link's name
        const Result r = runDepak({ QStringLiteral("x"), QStringLiteral("evil.rar") }, work);
        EXPECT_TRUE(r.out.ends_with("File create error")) << r.out;
        EXPECT_TRUE(fs::exists(work / "ok.txt"));
        EXPECT_FALSE(fs::exists(work / "after.txt"));
        EXPECT_FALSE(fs::exists(dir.path() / "escape.txt"));
        EXPECT_FALSE(fs::exists("/tmp/zarn-abs-test.txt"));

        std::error_code ec;
        EXPECT_FALSE(fs::is_symlink(work / "up", ec));
        EXPECT_EQ(testutil::readFile(work / "up"), "mine");
        // The folder is used again for the next case, where ok.txt must come from that case's own
        // archive.
        fs::remove(work / "ok.txt");
    }
    fs::remove(work / "up");
    // Links that climb out through other links: the second one is refused.
    rarwriter::Member self { "d", "" };
    self.symlinkTarget = ".";
    rarwriter::Member climb { "e", "" };
    // Read as text, "d/d/d/.." stays inside the folder. On disk "d" is the folder itself, so each
    // "d" goes nowhere and the ".." at the end leads above it. Counting the parts of the path is
    // therefore not enough; the links already made have to be followed.
    climb.symlinkTarget = "d/d/d/..";
    rarwriter::write(work / "chain.rar", { self, climb });
    EXPECT_TRUE(runDepak({ QStringLiteral("x"), QStringLiteral("chain.rar") }, work)
                    .out.ends_with("File create error"));
    std::error_code ec;
    EXPECT_FALSE(fs::is_symlink(work / "e", ec));
    // Hard links and file copies name another member; one naming a place outside is refused.
    rarwriter::Options five;
    five.rar5 = true;
    rarwriter::Member hard { "hard.txt", "" };
    hard.symlinkTarget = "ok.txt";
    hard.redirType = 4;
    rarwriter::Member copy { "copy.txt", "" };
    copy.symlinkTarget = "ok.txt";
    copy.redirType = 5;
    rarwriter::Member away { "away.txt", "" };
    away.symlinkTarget = "../escape.txt";
    // The same type as hard.txt, but its target lies above the folder. The file written below
    // makes that target exist, so the refusal cannot come from a missing file.
    away.redirType = 4;
    testutil::writeFile(dir.path() / "escape.txt", "outside");
    rarwriter::write(work / "links.rar", { { "ok.txt", "fine" }, hard, copy, away }, five);
    EXPECT_TRUE(runDepak({ QStringLiteral("x"), QStringLiteral("links.rar") }, work)
                    .out.ends_with("File create error"));
    EXPECT_EQ(testutil::readFile(work / "hard.txt"), "fine");
    EXPECT_EQ(testutil::readFile(work / "copy.txt"), "fine");
    EXPECT_FALSE(fs::exists(work / "away.txt"));
    // A file of the folder that is also a name of a file outside is replaced, not written through.
    testutil::writeFile(dir.path() / "backup.txt", "kept");
    // Both names now stand for one file on disk. Opening shared.txt and writing to it would change
    // backup.txt as well; backup.txt keeps its text only if a new file takes over the name.
    fs::create_hard_link(dir.path() / "backup.txt", work / "shared.txt");
    rarwriter::write(work / "over.rar", { { "shared.txt", "new" } });
    EXPECT_TRUE(runDepak({ QStringLiteral("x"), QStringLiteral("over.rar") }, work).out.ends_with(" Ok"));
    EXPECT_EQ(testutil::readFile(work / "shared.txt"), "new");
    EXPECT_EQ(testutil::readFile(dir.path() / "backup.txt"), "kept");
    // A link inside the folder is made.
    rarwriter::Member inside { "sub/link", "" };
    // The target is resolved from the link's own folder: from "sub", one ".." leads back to the
    // extraction folder, so it stays inside. The same target on a link directly in the folder
    // would lead out.
    inside.symlinkTarget = "../ok.txt";
    rarwriter::write(work / "good.rar", { { "ok.txt", "fine" }, inside });
    runDepak({ QStringLiteral("x"), QStringLiteral("good.rar") }, work);
    EXPECT_EQ(testutil::readFile(work / "sub" / "link"), "fine");
}

namespace {

// Builds a member without data that points at another one. The types used with it are 1 for a
// symbolic link, 4 for a hard link and 5 for a file copy.
rarwriter::Member redirect(std::string name, std::string target, unsigned type)
{
    rarwriter::Member m { std::move(name), "" };
    m.symlinkTarget = std::move(target);
    m.redirType = type;
    return m;
}

} // namespace

TEST(DepakSafety, HardLinksAndCopiesAreMadeFromTheMemberTheyNameAndStayInside)
{
    constexpr unsigned kLink = 1;
    constexpr unsigned kHard = 4;
    constexpr unsigned kCopy = 5;
    struct Case {
        const char* what;
        std::vector<rarwriter::Member> members;
        bool ok; // every member " Ok", else the last one "File create error"
        std::string madeLink; // a link made, and its target
        std::string linkTarget;
    };
    const rarwriter::Member x { "x", "data of x" };
    // The cases turn on where a link's text is read from. "../x" is inside when the link is d/l,
    // but the same link duplicated as "h" in the top folder would point above it. Placed at e/f/h
    // it means e/x, which is inside, so that copy is allowed. In the "before it" cases, d/l does
    // not exist yet when it is named.
    const std::vector<Case> cases = {
        { "hard link to an inside link, after it",
            { x, redirect("d/l", "../x", kLink), redirect("h", "d/l", kHard) }, false, {}, {} },
        { "file copy to an inside link, after it",
            { x, redirect("d/l", "../x", kLink), redirect("h", "d/l", kCopy) }, false, {}, {} },
        { "hard link to an inside link, before it",
            { redirect("h", "d/l", kHard), x, redirect("d/l", "../x", kLink) }, false, {}, {} },
        { "file copy to an inside link, before it",
            { redirect("h", "d/l", kCopy), x, redirect("d/l", "../x", kLink) }, false, {}, {} },
        { "hard link to a link to the folder above",
            { redirect("a/up", "..", kLink), redirect("h", "a/up", kHard) }, false, {}, {} },
        { "file copy to a link to the folder above",
            { redirect("a/up", "..", kLink), redirect("h", "a/up", kCopy) }, false, {}, {} },
        { "copy of a link that still leads inside from its place",
            { x, redirect("d/l", "../x", kLink), redirect("e/f/h", "d/l", kCopy) }, true, "e/f/h", "../x" },
        { "member written through a link",
            { redirect("d", "sub", kLink), { "sub/keep", "k" }, { "d/file", "f" } }, false, {}, {} },
        { "link through a link that stood in the folder before", { redirect("q", "p/secret", kLink) }, false,
            {}, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::TempDir dir;
        const fs::path work = dir.path() / "work";
        fs::create_directories(work);
        fs::create_directory_symlink("..", work / "p"); // relative, counted against the depth
        testutil::writeFile(dir.path() / "secret", "outside");
        rarwriter::Options five;
        five.rar5 = true;
        // The archive is written next to the work folder, so the folder holds nothing but "p" and
        // what the extraction makes.
        rarwriter::write(dir.path() / "l.rar", c.members, five);
        const Result r = runDepak({ QStringLiteral("x"), q(dir.path() / "l.rar") }, work);
        EXPECT_TRUE(r.out.ends_with(c.ok ? " Ok" : "File create error")) << r.out;
        // The link "p" leads out by design and would be found by the search that follows. Removing
        // it first leaves only links the archive made.
        fs::remove(work / "p");
        EXPECT_EQ(rarwriter::linksLeadingOut(work), std::vector<fs::path> {});
        std::error_code ec;
        // symlink_status looks at the name itself and does not follow it, so a dangling link
        // called "h" would be caught too. The allowed copy is made at e/f/h, so "h" in the top
        // folder must be missing in each case.
        EXPECT_FALSE(fs::exists(fs::symlink_status(work / "h", ec)));
        EXPECT_FALSE(fs::exists(work / "sub" / "file"));
        if (!c.madeLink.empty()) {
            EXPECT_EQ(fs::read_symlink(work / c.madeLink, ec), c.linkTarget);
        }
    }
    // Of a file: a hard link shares it, a copy is a file of its own; both have its bytes.
    testutil::TempDir dir;
    rarwriter::Options five;
    five.rar5 = true;
    rarwriter::write(dir.path() / "f.rar",
        { { "x", "data of x" }, redirect("s/h", "x", kHard), redirect("s/c", "x", kCopy) }, five);
    EXPECT_TRUE(runDepak({ QStringLiteral("x"), QStringLiteral("f.rar") }, dir.path()).out.ends_with(" Ok"));
    EXPECT_EQ(testutil::readFile(dir.path() / "s" / "h"), "data of x");
    EXPECT_EQ(testutil::readFile(dir.path() / "s" / "c"), "data of x");
    // fs::equivalent compares the file on disk, not its contents. That tells a hard link from a
    // copy, which the equal bytes above cannot.
    EXPECT_TRUE(fs::equivalent(dir.path() / "x", dir.path() / "s" / "h"));
    EXPECT_FALSE(fs::equivalent(dir.path() / "x", dir.path() / "s" / "c"));
}

TEST(DepakSafety, DeepMembersAndManyNestedFoldersAreExtracted)
{
    testutil::TempDir dir;
    std::string deep;
    // A thousand levels in a single name of 2005 bytes, with no member for any of the folders, so
    // they all have to be made on the way to the file.
    for (int i = 0; i < 1000; ++i)
        deep += "a/";
    std::vector<rarwriter::Member> nested;
    std::string path = "d";
    // Here each folder is a member of its own, "d", "d/d" and so on to 500 levels. The path grows
    // once more after the last of them, so last.txt lies in a 501st folder that no member names.
    for (int i = 0; i < 500; ++i, path += "/d") {
        rarwriter::Member m { path, "" };
        m.dir = true;
        nested.push_back(m);
    }
    nested.push_back({ path + "/last.txt", "bottom" });
    rarwriter::write(dir.path() / "deep.rar", { { deep + "f.txt", "deep down" } });
    rarwriter::write(dir.path() / "nested.rar", nested);
    for (const char* arc : { "deep.rar", "nested.rar" }) {
        const Result r = runDepak({ QStringLiteral("x"), QString::fromLatin1(arc) }, dir.path());
        // On failure only the last 200 characters are shown, as the output holds these very long
        // names. The condition keeps the unsigned subtraction from wrapping on a short output.
        EXPECT_TRUE(r.out.ends_with(" Ok")) << r.out.substr(r.out.size() > 200 ? r.out.size() - 200 : 0);
    }
    EXPECT_EQ(testutil::readFile(dir.path() / (deep + "f.txt")), "deep down");
    EXPECT_EQ(testutil::readFile(dir.path() / (path + "/last.txt")), "bottom");
}

TEST(DepakSafety, LinksOfAnUnknownKindAreReportedAndLeaveNoFile)
{
    testutil::TempDir dir;
    rarwriter::Member odd { "odd.txt", "" };
    odd.symlinkTarget = "ok.txt";
    // A number other than the 1, 4 and 5 the tests use for links, hard links and copies. The
    // member before it must still come out, and nothing may be left under the odd name, not even a
    // dangling link.
    odd.redirType = 9;
    rarwriter::Options five;
    five.rar5 = true;
    rarwriter::write(dir.path() / "odd.rar", { { "ok.txt", "fine" }, odd }, five);
    const Result r = runDepak({ QStringLiteral("x"), QStringLiteral("odd.rar") }, dir.path());
    EXPECT_TRUE(r.out.ends_with("Unknown archive format")) << r.out;
    EXPECT_EQ(testutil::readFile(dir.path() / "ok.txt"), "fine");
    std::error_code ec;
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / "odd.txt", ec)));
}

TEST(DepakOutput, AReaderThatStopsEarlyStillLeavesExitCodeZero)
{
    testutil::TempDir dir;
    rarwriter::Options o;
    o.rar5 = true;
    // Far more than a pipe holds, so Depak is still writing when the reader has gone.
    rarwriter::write(dir.path() / "big.rar", { { "big.bin", std::string(8 << 20, 'x') } }, o);
    // With -c, the argument after the script becomes $0, which passes the program's path without
    // quoting it into the text. PIPESTATUS is a bash feature and gives Depak's own exit code; $?
    // would give that of head. Death by SIGPIPE would show as 141 here.
    const Result sh
        = run({ "bash", "-c", "\"$0\" P big.rar | head -c 1 >/dev/null; echo ${PIPESTATUS[0]}", kDepak },
            dir.path());
    EXPECT_EQ(sh.out, "0\n");
}

// Many compressed members of a non-solid archive (packed members of real archives, repeated),
// in runs with a stored member, a folder and a link between them, decoded on one core and on
// several: RAR 2.9 members in runs of over 1 MiB (a page and, every seventh, a line), RAR5 ones
// (four different 4 KiB members in turn), so a member out of its place shows. Each comes out
// right, extracted and printed, in order; one whose stored checksum is wrong is reported as such
// after the members before it, and nothing after it is written.
class ManyPackedMembers : public ::testing::Test {
protected:
    static constexpr int kRun = 80; // members between the others: RAR 2.9, over 1 MiB
    static constexpr int kPacked = 4 * kRun;
    // 80 + 40 = 120, so the failing member is p120, a name the checks below spell out. A good run
    // of 80 lies before it, and whole runs follow that must not be written.
    static constexpr int kBad = kRun + kRun / 2; // in the middle of the second run

    // A compressed member of a fixture and its content.
    struct Source {
        rarwriter::PackedMember packed;
        std::string content;
    };

    // A skip or a failed ASSERT here also keeps the test's body from running, so the tests can
    // rely on two sources for the old format and four for RAR5.
    void SetUp() override
    {
        if (!fs::exists(rarFixtures() / "la-rar4-normal.rar"))
            GTEST_SKIP() << "RAR fixtures absent: " << rarFixtures();
        rar4_ = { load("la-rar4-normal.rar", false).at(0), load("ss-rar3.rar", false).at(0) };
        rar5_ = load("la-rar5-multi.rar", true);
        ASSERT_EQ(rar5_.size(), 4u);
    }

    // Takes the packed members out of a fixture and gets each one's content by letting Depak
    // extract it alone. The later tests thus compare a member among hundreds with the same member
    // by itself. The index in the folder name, taken before the push, keeps the extractions apart.
    std::vector<Source> load(const std::string& fixture, bool rar5)
    {
        std::vector<Source> out;
        for (rarwriter::PackedMember& p : rarwriter::packedMembersOf(rarFixtures() / fixture)) {
            Source m { std::move(p), {} };
            // Its content as Depak extracts it alone.
            const fs::path one = dir_.path() / (fixture + std::to_string(out.size()));
            write(one / "one.rar", { packedMember(m, "one") }, rar5);
            const Result r = runDepak({ QStringLiteral("x"), QStringLiteral("one.rar") }, one);
            EXPECT_TRUE(r.out.ends_with(" Ok")) << r.out;
            m.content = testutil::readFile(one / "one");
            // Checks the reference itself: what was extracted must be as long as the member's
            // header says, or every later comparison would rest on wrong content.
            EXPECT_EQ(m.content.size(), m.packed.e.unpSize);
            out.push_back(std::move(m));
        }
        return out;
    }

    static void write(const fs::path& arc, const std::vector<rarwriter::Member>& ms, bool rar5)
    {
        fs::create_directories(arc.parent_path());
        rarwriter::Options o;
        o.rar5 = rar5;
        rarwriter::write(arc, ms, o);
    }

    static rarwriter::Member packedMember(const Source& src, const std::string& name)
    {
        return rarwriter::repacked(src.packed, name);
    }

    // Gives the source behind member p`i`; the archive and the expected output both use it and so
    // agree. RAR5 takes its four in turn, so p4 is the first again. In the old format p3, p10, p17
    // and so on take the second source and the others the first.
    const Source& sourceOf(int i, bool rar5) const
    {
        return rar5 ? rar5_[std::size_t(i) % rar5_.size()] : rar4_[i % 7 == 3 ? 1 : 0];
    }

    // p0 ... p319, with "s.txt" (stored), "d" (a folder) and "l" (a link to p0) between runs.
    std::vector<rarwriter::Member> members(bool rar5, int badCrcAt = -1) const
    {
        std::vector<rarwriter::Member> v;
        for (int i = 0; i < kPacked; ++i) {
            v.push_back(packedMember(sourceOf(i, rar5), "p" + std::to_string(i)));
            // Flips one bit of the stored checksum and leaves the packed data as it is, so the
            // member decodes normally and fails only in the final comparison. The default of -1
            // matches no member.
            if (i == badCrcAt)
                v.back().crc = *v.back().crc ^ 1;
            // The others come after p79, p159 and p239 and so part the packed members into four
            // runs of 80. Of these three only s.txt stands before p120, which is why the failing
            // archive still yields it but not "d" or "l".
            if (i == kRun - 1)
                v.emplace_back("s.txt", "stored between runs");
            if (i == 2 * kRun - 1) {
                v.emplace_back("d");
                v.back().dir = true;
                // Octal: a Unix mode with the folder type bit and permissions 755.
                v.back().attr = 040755;
            }
            if (i == 3 * kRun - 1) {
                v.emplace_back("l");
                v.back().symlinkTarget = "p0";
            }
        }
        return v;
    }

    // Fills a name to the 45 columns Depak uses. The name must not be longer than that, as the
    // difference is unsigned.
    static std::string column(const std::string& name) { return name + std::string(45 - name.size(), ' '); }

    // What P prints for the members before p`upTo`, each ended by " Ok".
    std::string printed(bool rar5, int upTo) const
    {
        std::string out;
        for (const rarwriter::Member& m : members(rar5)) {
            // An `upTo` of kPacked matches no name, since the last member is p319, and so gives
            // the text for the whole archive.
            if (m.name == "p" + std::to_string(upTo))
                break;
            out += "\r\nPrinting " + column(m.name) + "\r\n";
            // What stands between the line and " Ok" depends on the member: the source's content
            // for a packed one, nothing for the folder, its own data for s.txt. For the link, the
            // old format prints the target, while RAR5 prints the link's data, which is empty.
            if (m.name[0] == 'p')
                out += sourceOf(std::stoi(m.name.substr(1)), rar5).content;
            else if (!m.dir)
                out += m.symlinkTarget.empty() || rar5 ? m.data : m.symlinkTarget;
            out += " Ok";
        }
        return out;
    }

    // taskset ties the process to core 0 before it starts Depak, which keeps that restriction.
    // This is how the same archive is decoded both on one core and on several.
    static Result depak(const char* cmd, const fs::path& arc, const fs::path& cwd, bool oneCore)
    {
        if (!oneCore)
            return runDepak({ QString::fromLatin1(cmd), q(arc) }, cwd);
        return run({ "taskset", "-c", "0", kDepak, cmd, arc.string() }, cwd);
    }

    testutil::TempDir dir_;
    std::vector<Source> rar4_;
    std::vector<Source> rar5_;
};

TEST_F(ManyPackedMembers, ComeOutRightAndAWrongChecksumIsReportedForItsMember)
{
    for (const bool rar5 : { false, true }) {
        const fs::path many = dir_.path() / (rar5 ? "5" : "4") / "many.rar";
        const fs::path bad = dir_.path() / (rar5 ? "5" : "4") / "bad.rar";
        write(many, members(rar5), rar5);
        write(bad, members(rar5, kBad), rar5);
        std::vector<bool> flags = kNone;
        flags[4] = rar5; // RAR5 always names volumes .partN.rar
        for (const bool oneCore : { false, true }) {
            for (const fs::path& arc : { many, bad }) {
                SCOPED_TRACE(arc.string() + (oneCore ? " on one core" : " on every core"));
                const bool failing = arc == bad;
                // Each combination gets its own folder, so a file left by one run cannot make a
                // check of another pass.
                const fs::path out = arc.string() + (oneCore ? ".1" : ".n");
                fs::create_directories(out);
                const Result x = depak("x", arc, out, oneCore);
                EXPECT_TRUE(x.out.ends_with(failing ? "p120" + std::string(41, ' ') + "CRC error" : " Ok"))
                    << x.out.substr(x.out.size() - std::min<std::size_t>(x.out.size(), 200));
                // In the failing archive p0 to p119 must be right, in the good one all 320. The
                // contents are compared inside ASSERT_TRUE, so a failure names the member instead
                // of printing two long texts.
                for (int i = 0; i < (failing ? kBad : kPacked); ++i)
                    ASSERT_TRUE(
                        testutil::readFile(out / ("p" + std::to_string(i))) == sourceOf(i, rar5).content)
                        << "p" << i;
                EXPECT_EQ(testutil::readFile(out / "s.txt"), "stored between runs");
                // The folder comes after p159, past the failing p120, so it may exist only in the
                // good run.
                EXPECT_EQ(fs::is_directory(out / "d"), !failing);
                if (!failing) {
                    EXPECT_EQ(fs::read_symlink(out / "l"), "p0");
                }
                // Nothing of the failed member or after it.
                EXPECT_FALSE(failing && (fs::exists(out / "p120") || fs::exists(out / "p121")));

                const Result p = depak("p", arc, out, oneCore);
                // The block is checked and cut off first, so a wrong flag line is reported apart
                // from a member that is wrong or out of its place.
                const std::string head = block(arc.string(), flags);
                ASSERT_TRUE(p.out.starts_with(head)) << p.out.substr(0, 400);
                const std::string body = p.out.substr(head.size());
                // RAR5 data is checked at its end, as it comes; RAR 2.9 data before it is printed.
                const std::string expected = failing ? printed(rar5, kBad) + "\r\nPrinting " + column("p120")
                        + "\r\n" + (rar5 ? sourceOf(kBad, rar5).content : "") + "CRC error"
                                                     : printed(rar5, kPacked);
                EXPECT_TRUE(body == expected) << body.size() << " bytes, expected " << expected.size();
            }
        }
    }
}

// Through the library, as a caller that takes some members and passes over others: a member
// tested after many passed over comes out right, and a caller that stops in the middle of a
// run (while members after it are being decoded ahead) gets the stop for that member and can
// close the archive at once.
TEST_F(ManyPackedMembers, PassingOverAndStoppingInTheMiddleOfARun)
{
    using namespace unrar;
    // Shared between the loop below and the callback, which gets its address as the user value.
    // The loop sets `member` before each member it tests, and the callback collects that member's
    // bytes in `data`.
    struct Taken {
        std::string data;
        int stopAt = -1; // the member whose data is refused
        int member = -1;
    };
    const auto cb = [](unsigned msg, std::intptr_t user, std::intptr_t p1, std::intptr_t p2) {
        auto* t = reinterpret_cast<Taken*>(user);
        if (msg != UCM_PROCESSDATA)
            return 0;
        // Refusing the data with -1 is how a caller stops the library. Tested members have numbers
        // from 0 up, so a stopAt of -1 refuses none of them.
        if (t->member == t->stopAt)
            return -1;
        t->data.append(reinterpret_cast<const char*>(p1), std::size_t(p2));
        return 0;
    };
    for (const bool rar5 : { false, true }) {
        SCOPED_TRACE(rar5 ? "RAR5" : "RAR 2.9");
        const fs::path arc = dir_.path() / (rar5 ? "5" : "4") / "api.rar";
        write(arc, members(rar5), rar5);
        for (const int stopAt : { -1, kBad }) {
            // The braces zero the fields that are not set here. ArcName only points into `name`,
            // so the string is declared in the same scope and outlives the open call.
            RAROpenArchiveDataEx d {};
            const std::string name = arc.string();
            d.ArcName = name.c_str();
            d.OpenMode = RAR_OM_EXTRACT;
            HANDLE h = RAROpenArchiveEx(&d);
            ASSERT_NE(h, nullptr);
            // The callback writes through a pointer to this object, so it has to live until the
            // archive is closed at the end of the same block.
            Taken t;
            t.stopAt = stopAt;
            RARSetCallback(h, cb, reinterpret_cast<std::intptr_t>(&t));
            auto hd = std::make_unique<RARHeaderDataEx>();
            // p0 and p1 are taken, then everything up to p310 is passed over.
            const std::vector<int> wanted = stopAt < 0 ? std::vector<int> { 0, 1, 310, kPacked - 1 }
                                                       : std::vector<int> { 0, kBad - 1, kBad };
            int result = 0;
            std::vector<int> seen;
            while (RARReadHeaderEx(h, hd.get()) == 0) {
                const std::string n = hd->FileName;
                // The stored file, the folder and the link have no number. They become -1, which
                // is not in `wanted`, and are passed over like the rest.
                const int i = n[0] == 'p' ? std::stoi(n.substr(1)) : -1;
                if (std::find(wanted.begin(), wanted.end(), i) == wanted.end()) {
                    ASSERT_EQ(RARProcessFile(h, RAR_SKIP, nullptr, nullptr), 0) << n;
                    continue;
                }
                t.member = i;
                // Data arrives through the callback and is appended, possibly in several pieces,
                // so the buffer has to be empty before each member.
                t.data.clear();
                result = RARProcessFile(h, RAR_TEST, nullptr, nullptr);
                if (result != 0)
                    break;
                EXPECT_TRUE(t.data == sourceOf(i, rar5).content) << n;
                seen.push_back(i);
            }
            // Also reached right after a refused member, with later ones of its run perhaps being
            // decoded at that moment. Closing must still succeed.
            EXPECT_EQ(RARCloseArchive(h), 0);
            if (stopAt < 0) {
                EXPECT_EQ(result, 0);
                EXPECT_EQ(seen, wanted);
            } else {
                // A refusal by the callback comes back as ERAR_UNKNOWN from the call for that same
                // member. The loop breaks before noting it, so `seen` holds the wanted members
                // without the last.
                EXPECT_EQ(result, ERAR_UNKNOWN);
                EXPECT_EQ(seen, std::vector<int>(wanted.begin(), wanted.end() - 1));
            }
        }
    }
}
