// SPDX-License-Identifier: GPL-3.0-or-later
// Password-protected archives through the built Depak, answered from a pipe and from a terminal.
#include "crypto_archives.h"
#include "test_utils.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <QProcess>
#include <QStringList>

#include <chrono>
#include <csignal>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Tests match this text exactly, leading line break included. Two copies in a row mean the
// question was asked again with nothing printed in between.
const std::string kPrompt = "\r\nPlease enter the password for this archive: ";
// SHA-256 of zero bytes: a member checked against it must exist and be empty.
const char* const kEmptySha = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
const char* const kStestSha = "2eaebb4c18cdef7f20089f8a2fa3475bc59c2a193f66e2f1513609a4bef13e22";

fs::path fixture(const char* name) { return testutil::fixturesDir() / "rar" / name; }

// GTEST_SKIP returns from the enclosing function, so this belongs directly in a test body. The
// empty-folder test comes first so that no path is built from an empty root.
#define NEED_FIXTURE(name)                                                                                   \
    if (testutil::fixturesDir().empty() || !fs::exists(fixture(name)))                                       \
        GTEST_SKIP() << "fixture rar/" << name << " is absent";

// Runs one command to its end with `input` as the whole of standard input and returns standard
// output only. The exit code is not looked at, so callers judge the run by its text. The checks
// are EXPECT because ASSERT needs a function returning void.
std::string depak(
    const std::string& command, const fs::path& archive, const fs::path& cwd, const std::string& input)
{
    QProcess p;
    p.setWorkingDirectory(QString::fromStdString(cwd.string()));
    p.start(QStringLiteral(ZARN_BIN_DIR "/Depak"),
        { QString::fromStdString(command), QString::fromStdString(archive.string()) });
    EXPECT_TRUE(p.waitForStarted(10000));
    p.write(input.data(), qint64(input.size()));
    // Gives the program end of input after the supplied lines. A question beyond the last answer
    // then meets the end of the input instead of waiting until the timeout.
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(60000));
    return p.readAllStandardOutput().toStdString();
}

// Counts matches that do not overlap, stepping past each one found. `what` must not be empty: the
// search would then stay at the same position and never finish.
std::size_t count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size()))
        ++n;
    return n;
}

std::string sha256Hex(const std::string& data)
{
    unsigned char d[32];
    unsigned n = 0;
    EVP_Digest(data.data(), data.size(), d, &n, EVP_sha256(), nullptr);
    std::string out;
    for (unsigned char c : d) {
        // High half first, in lower case like the expected constants: byte 0xe3 becomes "e3". The
        // loop variable is unsigned, so the shift gives an index from 0 to 15.
        out.push_back("0123456789abcdef"[c >> 4]);
        out.push_back("0123456789abcdef"[c & 15]);
    }
    return out;
}

// An expected member: its path relative to the output folder, and the lower-case hex SHA-256 of
// its content.
struct File {
    const char* name;
    std::string sha;
};

// Extracts `archive` in a fresh folder with one password line and checks every member.
void expectExtracted(const fs::path& archive, const std::string& password, const std::vector<File>& files)
{
    testutil::TempDir dir;
    const std::string out = depak("X", archive, dir.path(), password + "\n");
    // One answer line is supplied, so the password accepted for the first member has to serve the
    // later ones as well.
    EXPECT_EQ(count(out, kPrompt), 1u) << "asked once for the whole archive\n" << out;
    EXPECT_EQ(count(out, " Ok"), files.size()) << out;
    EXPECT_EQ(out.find(kPrompt + password), std::string::npos) << "the password is never printed";
    for (const File& f : files) {
        const fs::path p = dir.path() / f.name;
        // ASSERT leaves this helper before a missing file is read. The caller's loop still goes on
        // to its next archive.
        ASSERT_TRUE(fs::exists(p)) << f.name << "\n" << out;
        EXPECT_EQ(sha256Hex(testutil::readFile(p)), f.sha) << f.name;
    }
}

} // namespace

TEST(DepakPasswords, FixturesOpenWithTheirPasswords)
{
    NEED_FIXTURE("rar5-psw.rar");
    struct Case {
        const char* archive;
        const char* password;
        std::vector<File> files;
    };
    const std::vector<Case> cases = {
        { "rar5-psw.rar", "password", { { "stest1.txt", kStestSha }, { "stest2.txt", kStestSha } } },
        { "la-rar4-encdata.rar", "12345678",
            { { "foo.txt", "325d7b459b439684cad8825cbf2e488de15518103de09c56a42d6b1875081ee7" },
                { "bar.txt", "7113d093a90b4a5cbac15a3bc8e85efbac50556c2a1f58f70a283cb2c373f1d5" } } },
        { "rar3-comment-hpsw.rar", "password", { { "file1.txt", kEmptySha }, { "file2.txt", kEmptySha } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        expectExtracted(fixture(c.archive), c.password, c.files);
    }
}

// Encrypts plain fixtures at run time, then extracts them and compares with the hashes of the
// original members. Each archive is done twice, with only the data encrypted and with the headers
// encrypted too.
TEST(DepakPasswords, SolidAndCompressedArchivesWithEncryptedData)
{
    NEED_FIXTURE("rar5-solid.rar");
    testutil::TempDir dir;
    struct Case {
        const char* plain;
        std::vector<File> files;
    };
    const std::string html = "ee16390e87152d7dec632ae2b37566da6135966e46b5166e6f40a1c827fa61ad";
    const std::vector<Case> cases = {
        { "rar5-solid.rar", { { "stest1.txt", kStestSha }, { "stest2.txt", kStestSha } } },
        { "rar3-solid.rar", { { "stest1.txt", kStestSha }, { "stest2.txt", kStestSha } } },
        { "la-rar5-multi.rar",
            { { "test1.bin", "7d89f86f9f69d744ffff3fc043e15bf89fc3ffc134ffcbb31d164a99bb8b67b0" },
                { "test2.bin", "f81e6fceeeab366306b23466bf6bb3aac2875e0906dc20a8652be0696ceb15a2" },
                { "test3.bin", "5e621f2b6ce8fed758c3df8221f994eda55d1e432c7cc4349c34a30ec2e1c43d" },
                { "test4.bin", "2627f40180217252956edb9a426e8d3e344adaf89019d3bccbe04f6c3416dcdd" } } },
        { "la-rar4-normal.rar",
            { { "LibarchiveAddingTest.html", html },
                { "testdir/test.txt", "5a5f16e01faf8adf92eb4499a2d3e93010c4b41dbb7f698f4a8466d9f58e6dd2" },
                { "testdir/LibarchiveAddingTest.html", html } } },
    };
    for (const Case& c : cases) {
        for (const bool headers : { false, true }) {
            SCOPED_TRACE(std::string(c.plain) + (headers ? ", headers encrypted too" : ""));
            const fs::path enc = dir.path() / (std::string("enc-") + c.plain);
            testutil::writeFile(
                enc, cryptotest::encryptMembers(testutil::readFile(fixture(c.plain)), "s0lid", headers));
            // The second pass overwrites the same encrypted archive, but extracts into a new
            // folder, so files left by the first pass cannot satisfy the checks.
            testutil::TempDir out;
            const std::string text = depak("X", enc, out.path(), "s0lid\n");
            EXPECT_EQ(count(text, kPrompt), 1u) << text;
            for (const File& f : c.files) {
                ASSERT_TRUE(fs::exists(out.path() / f.name)) << f.name << "\n" << text;
                EXPECT_EQ(sha256Hex(testutil::readFile(out.path() / f.name)), f.sha) << f.name;
            }
        }
    }
}

TEST(DepakPasswords, EncryptedHeadersAreListedOnlyAfterThePrompt)
{
    NEED_FIXTURE("rar3-comment-hpsw.rar");
    testutil::TempDir dir;
    const fs::path rar5 = dir.path() / "hp5.rar";
    // The member's own password is empty. "h1dden" is given for the archive as a whole, and the
    // listing below has to ask for it before the name shows.
    testutil::writeFile(rar5, cryptotest::rar5Archive({ { "inside.txt", "hidden name\n", "" } }, "h1dden"));
    struct Case {
        fs::path archive;
        std::string password;
        std::vector<std::string> shown; // after the prompt
    };
    // The expected row is laid out in columns: "inside.txt" has 10 characters and 30 spaces fill
    // it to 40, then the size is right-aligned in 10. The size is 12, the length of "hidden
    // name\n" with its line break.
    for (const Case& c : { Case { fixture("rar3-comment-hpsw.rar"), "password",
                               { "\r\nfile1.txt", "\r\nComment:\r\nComment1v2\n", "\r\nfile2.txt" } },
             Case { rar5, "h1dden", { "\r\ninside.txt" + std::string(30, ' ') + "        12" } } }) {
        SCOPED_TRACE(c.archive.filename().string());
        const std::string out = depak("L", c.archive, dir.path(), c.password + "\n");
        EXPECT_NE(out.find("Encr.headers:    yes"), std::string::npos) << out;
        const auto prompt = out.find(kPrompt);
        ASSERT_NE(prompt, std::string::npos) << out;
        for (const std::string& s : c.shown) {
            const auto at = out.find(s);
            // This check is needed beside the next one: a failed find returns npos, the largest
            // value, which would pass as being after the prompt.
            EXPECT_NE(at, std::string::npos) << s << "\n" << out;
            EXPECT_GT(at, prompt) << s;
        }
        // Without an answer nothing of the contents shows.
        const std::string none = depak("L", c.archive, dir.path(), "");
        EXPECT_TRUE(none.ends_with(kPrompt)) << none;
    }
}

// First checks how a run ends after one wrong answer and no second one, then that a right second
// answer is accepted. The detection differs by archive, so each case has its own expected ending.
TEST(DepakPasswords, WrongPasswordsAreNeverReportedAsSuccess)
{
    NEED_FIXTURE("rar5-psw.rar");
    testutil::TempDir dir;
    const fs::path hp5 = dir.path() / "hp5.rar";
    testutil::writeFile(hp5, cryptotest::rar5Archive({ { "inside.txt", "hidden name\n", "" } }, "h1dden"));
    struct Case {
        fs::path archive;
        const char* command;
        // Every tail holds two prompts: the first is answered with "Wrong1", the second meets the
        // end of the input. Text after them, such as "CRC error", is therefore printed only once
        // the second question has failed.
        std::string tail; // what the run ends with
    };
    const std::vector<Case> cases = {
        // The stored check value rejects it before any data is decoded: no text for that code.
        { fixture("rar5-psw.rar"), "X",
            "\r\nExtracting stest1.txt" + std::string(35, ' ') + kPrompt + kPrompt },
        { fixture("la-rar4-encdata.rar"), "X", kPrompt + kPrompt + "CRC error" },
        { fixture("rar3-comment-hpsw.rar"), "L", kPrompt + kPrompt + "\r\nFile header broken" },
        { hp5, "L", std::string(50, '-') + kPrompt + kPrompt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive.filename().string());
        testutil::TempDir work;
        // A wrong password, then the end of the input at the second question.
        const std::string out = depak(c.command, c.archive, work.path(), "Wrong1\n");
        EXPECT_EQ(out.find(" Ok"), std::string::npos) << out;
        EXPECT_TRUE(out.ends_with(c.tail)) << out;
        EXPECT_EQ(out.find("Wrong1"), std::string::npos);
        // The archives lie outside this folder, so anything found here was written by the run,
        // including a partly decoded file left behind.
        EXPECT_TRUE(fs::is_empty(work.path())) << "nothing extracted";
    }
    // A mistyped password is asked for again and the right one then works.
    struct Retry {
        fs::path archive;
        const char* command;
        std::string password;
        std::string shown;
    };
    // Names are padded to 45 columns before " Ok": "stest2.txt" is 10 + 35 and "bar.txt" is 7 +
    // 38.
    for (const Retry& r :
        { Retry { fixture("rar5-psw.rar"), "T", "password", "stest2.txt" + std::string(35, ' ') + " Ok" },
            Retry {
                fixture("la-rar4-encdata.rar"), "T", "12345678", "bar.txt" + std::string(38, ' ') + " Ok" },
            Retry { fixture("rar3-comment-hpsw.rar"), "L", "password", "\r\nfile2.txt" },
            Retry { hp5, "L", "h1dden", "\r\ninside.txt" } }) {
        SCOPED_TRACE(r.archive.filename().string());
        const std::string out = depak(r.command, r.archive, dir.path(), "Wrong1\n" + r.password + "\n");
        // Exactly two: one for the wrong answer and one for the right answer, with no further
        // question for later members.
        EXPECT_EQ(count(out, kPrompt), 2u) << out;
        EXPECT_NE(out.find(r.shown), std::string::npos) << out;
    }
}

// Both archives are built here, so no fixture is needed. An empty password marks a member stored
// without encryption.
TEST(DepakPasswords, MembersWithDifferentPasswordsAskForEach)
{
    testutil::TempDir dir;
    const std::vector<cryptotest::Member> members = {
        { "one.txt", "first member\n", "first-pw" },
        { "two.txt", "second member\n", "second-pw" },
        { "plain.txt", "not encrypted\n", "" },
    };
    for (const bool rar5 : { true, false }) {
        SCOPED_TRACE(rar5 ? "RAR5" : "RAR 3.x");
        const fs::path archive = dir.path() / "mixed.rar";
        testutil::writeFile(
            archive, rar5 ? cryptotest::rar5Archive(members) : cryptotest::rar3Archive(members));
        testutil::TempDir out;
        // Answers are read in member order. "first-pw" does not open two.txt, which causes the
        // second question, and plain.txt needs none: two prompts for three " Ok" lines.
        const std::string text = depak("X", archive, out.path(), "first-pw\nsecond-pw\n");
        EXPECT_EQ(count(text, kPrompt), 2u) << text;
        EXPECT_EQ(count(text, " Ok"), 3u) << text;
        for (const auto& m : members)
            EXPECT_EQ(testutil::readFile(out.path() / m.name), m.content) << m.name;
    }
}

namespace {

// Runs Depak on a pseudo-terminal, types `typed` once the prompt shows, returns all output.
std::string depakOnTerminal(
    const fs::path& archive, const fs::path& cwd, const std::string& typed, bool& echoAfter)
{
    // forkpty gives the child a new terminal as its standard input, output and error. The parent
    // reads and types through `master`.
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        // The child leaves through _exit if it cannot start the program, so it never returns into
        // the test runner it was forked from or flushes the runner's copied output buffers.
        if (chdir(cwd.c_str()) != 0)
            _exit(126);
        execl(ZARN_BIN_DIR "/Depak", "Depak", "X", archive.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    EXPECT_GT(pid, 0);
    std::string out;
    bool sent = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd pfd { master, POLLIN, 0 };
        // Waiting in slices of 200 ms lets the loop check the deadline even when the program
        // prints nothing.
        if (poll(&pfd, 1, 200) <= 0)
            continue;
        char buf[4096];
        const ssize_t n = read(master, buf, sizeof buf);
        // Linux reports a closed terminal as a read error rather than as end of file, so both
        // count as the end.
        if (n <= 0)
            break; // the program ended and closed the terminal
        out.append(buf, std::size_t(n));
        // The search covers all output so far because the prompt may arrive split over several
        // reads. `sent` keeps the answer from being typed again on later reads.
        if (!sent && out.find("Please enter the password for this archive: ") != std::string::npos) {
            // Give the program a moment to switch the echo off, as a person typing would.
            usleep(100 * 1000);
            // The Enter key sends a carriage return, which a terminal turns into a line feed by
            // default.
            const std::string line = typed + "\r";
            EXPECT_EQ(write(master, line.data(), line.size()), ssize_t(line.size()));
            sent = true;
        }
    }
    termios t {};
    // The settings belong to the terminal, not to the process, so `master` shows what the program
    // left behind. This must come before the close; a failed query counts as no echo.
    echoAfter = tcgetattr(master, &t) == 0 && (t.c_lflag & ECHO);
    // Its output has ended: the program has a few seconds left to end; a hung one is killed.
    int status = 0;
    pid_t reaped = 0;
    const auto reapBy = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The pid test matters when the fork failed: waitpid and kill take -1 to mean any child and
    // every process that may be signalled.
    while (pid > 0 && (reaped = waitpid(pid, &status, WNOHANG)) == 0
        && std::chrono::steady_clock::now() < reapBy)
        usleep(10 * 1000);
    if (pid > 0 && reaped == 0) {
        ADD_FAILURE() << "Depak did not end:\n" << out;
        kill(pid, SIGKILL);
        // A killed child still has to be waited for, or it would stay as a zombie.
        waitpid(pid, &status, 0);
    }
    // Closed only after the child is reaped, since closing this end hangs up the terminal and
    // could itself end the program.
    close(master);
    EXPECT_TRUE(sent) << out;
    return out;
}

} // namespace

TEST(DepakPasswords, APasswordTypedOnATerminalIsNotShown)
{
    testutil::TempDir dir;
    const std::string password = "Tr0ub4dor&3";
    const fs::path archive = dir.path() / "t.rar";
    testutil::writeFile(archive, cryptotest::rar5Archive({ { "note.txt", "typed unseen\n", password } }));
    bool echoAfter = false;
    const std::string out = depakOnTerminal(archive, dir.path(), password, echoAfter);
    // Whatever a terminal echoes also comes back through `master`, so this covers typed characters
    // as well as the program's own printing.
    EXPECT_EQ(out.find(password), std::string::npos) << out;
    EXPECT_NE(out.find(" Ok"), std::string::npos) << out;
    EXPECT_EQ(testutil::readFile(dir.path() / "note.txt"), "typed unseen\n");
    EXPECT_TRUE(echoAfter) << "the terminal echoes again after the prompt";

    // Interrupted at the prompt, the program leaves the terminal echoing too.
    fs::remove(dir.path() / "note.txt");
    // The byte 0x03 is what Ctrl-C sends; a terminal turns it into an interrupt signal by default.
    // note.txt was removed first, so this run starts without the earlier output.
    const std::string stopped = depakOnTerminal(archive, dir.path(), "\x03", echoAfter);
    EXPECT_EQ(stopped.find(" Ok"), std::string::npos) << stopped;
    EXPECT_TRUE(echoAfter) << "echo restored after Ctrl-C";
}
