// tandrel-doctor run where a door would run: what it says of a good set-up
// and of each kind of wrong one.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/door_process.h"
#include "tests/drop_fixture.h"
#include "tests/pseudo_terminal.h"

namespace {

using droptest::fixture;
using droptest::fixture_lines;
using droptest::join_lines;
using droptest::read_bytes;

struct DoctorRun {
    int code;
    std::string out;
};

// Runs the doctor in `dir` with `args`, extra environment ("NAME=value")
// and descriptors given as (number in the doctor, descriptor here); its
// standard input is /dev/null unless given. Returns its exit code and
// what it printed.
DoctorRun doctor(const std::string& dir, const std::vector<std::string>& args, const std::vector<std::string>& env = {},
           const std::vector<std::pair<int, int>>& fds = {}) {
    int out[2];
    EXPECT_EQ(pipe(out), 0);
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        dup2(out[1], 1);
        dup2(out[1], 2);
        for (auto [target, source] : fds)
            dup2(source, target);
        for (int fd = 3; fd < 64; ++fd) {
            bool kept = false;
            for (auto [target, source] : fds)
                kept = kept || target == fd;
            if (!kept)
                close(fd);
        }
        unsetenv("BBSDEV_DRP");
        unsetenv("TANDREL_COM1");
        unsetenv("TANDREL_TERM1");
        unsetenv("TANDREL_NODE");
        for (const std::string& e : env)
            putenv(const_cast<char*>(e.c_str()));
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        std::vector<char*> argv{const_cast<char*>(TANDREL_DOCTOR)};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(TANDREL_DOCTOR, argv.data());
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), text};
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class DoctorTest : public ::testing::Test {
protected:
    void put(const char* name, const std::string& bytes) { dir.write(name, bytes); }
    void put_fixture(const char* name, const char* fixture_name) { put(name, read_bytes(fixture(fixture_name))); }

    e2e::TempDir dir;
};

// A socket door as Mystic starts it: the caller's socket on descriptor 5.
TEST_F(DoctorTest, AGoodSetUp) {
    std::vector<std::string> lines = fixture_lines("door32_mystic.sys");
    lines[1] = "5";
    put("door32.sys", join_lines(lines, "\n"));
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    DoctorRun r = doctor(dir.path(), {"door32.sys"}, {}, {{5, pair[0]}});
    close(pair[0]);
    close(pair[1]);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(has(r.out, "  door32.sys, read as DOOR32.SYS\n  Written by Mystic 1.12 A48\n")) << r.out;
    EXPECT_TRUE(has(r.out, "  Caller          Marta Kowalczyk (first name \"Marta\", alias \"Wavecrest\")\n")) << r.out;
    EXPECT_TRUE(has(r.out, "  TANDREL_COM1    the socket the drop file names, descriptor 5 (unset: the default)\n"))
        << r.out;
    EXPECT_TRUE(has(r.out, "  descriptor 5    a Unix socket, connected\n")) << r.out;
    EXPECT_TRUE(has(r.out, "\nNothing looks wrong.\n")) << r.out;
}

TEST_F(DoctorTest, EachKindOfWrongSetUpIsSaid) {
    const struct {
        const char* what;
        const char* fixture;
        const char* name;
        std::vector<std::pair<int, std::string>> changes;  // line (from 1), text
        std::vector<std::string> env;
        const char* says;
    } cases[] = {
        {"a handle that is a file", "door32_mystic.sys", "DOOR32.SYS", {{2, "5"}}, {},
         "  - The drop file names descriptor 5 as the caller's socket, but it is a regular file.\n"},
        {"a handle that is not open", "door32_mystic.sys", "DOOR32.SYS", {{2, "9"}}, {},
         "  - The drop file names descriptor 9 as the caller's socket, but the door was given no descriptor 9"},
        {"a deadline in the past", "door_full_crlf.sys", "DOOR.SYS", {{19, "-1"}}, {},
         "  - The caller's time is already over: the door ends at once with 103.\n"},
        {"a local session with a rate", "chain_icyboard.txt", "CHAIN.TXT", {}, {},
         "  - The drop file says the caller is at the BBS's own keyboard (0 on line 15) but gives a rate of 38400"},
        {"a name with control characters", "door_full_crlf.sys", "DOOR.SYS", {{10, "Marta\x07Kowalczyk"}}, {},
         "  - The caller's name, alias or location holds control characters (shown as ^)"},
        {"a line setting that is no line", "door_full_crlf.sys", "DOOR.SYS", {}, {"TANDREL_COM1=bogus"},
         "  - TANDREL_COM1=\"bogus\" is not a caller line"},
        {"a node that is no node", "door_full_crlf.sys", "DOOR.SYS", {}, {"TANDREL_NODE=0"},
         "\nWhat looks wrong\n  - The door says: TANDREL_NODE=\"0\" is not a node number (1 to 255)\n"},
        {"a drop file that is no file", "door_full_crlf.sys", "DOOR.SYS", {}, {"BBSDEV_DRP=/dev/null"},
         "  - The door says: Drop file /dev/null is not a regular file\n"},
        {"a BBSDEV.DRP of another version", "bbsdev_enigma.drp", "BBSDEV.DRP", {{1, "2.0"}}, {},
         "  BBSDEV.DRP line 1: version \"2.0\" is not one this door reads (1.x)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        e2e::TempDir folder;
        std::vector<std::string> lines = fixture_lines(c.fixture);
        for (const auto& [n, text] : c.changes)
            lines[static_cast<std::size_t>(n - 1)] = text;
        folder.write(c.name, join_lines(lines));
        int file = open(folder.file(c.name).c_str(), O_RDONLY);
        DoctorRun r = doctor(folder.path(), {}, c.env, {{5, file}});
        close(file);
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_TRUE(has(r.out, c.says)) << r.out;
    }
}

TEST_F(DoctorTest, NoDropFileSaysWhereItLooked) {
    DoctorRun r = doctor(dir.path(), {}, {"BBSDEV_DRP=/nowhere/BBSDEV.DRP"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(has(r.out, "  None read. Tried $BBSDEV_DRP (/nowhere/BBSDEV.DRP), then DOOR.SYS, DORINFO1.DEF,")) << r.out;
    EXPECT_TRUE(has(r.out, "  - No drop file could be read: the door ends at once with 101.\n")) << r.out;
    r = doctor(dir.path(), {"missing/DOOR.SYS"});
    EXPECT_TRUE(has(r.out, "  None read. Tried the drop file named on the command line: missing/DOOR.SYS\n")) << r.out;
}

// Standard input and output on a pseudo-terminal, as a BBS starts a door.
TEST_F(DoctorTest, TheCallersTerminalAndItsSize) {
    put_fixture("door32.sys", "door32_synchronet.sys");
    testpty::PseudoTerminal pty(30, 100);
    DoctorRun r = doctor(dir.path(), {}, {}, {{0, pty.terminal()}, {5, pty.terminal()}});
    EXPECT_TRUE(has(r.out, "  standard input  a pseudo-terminal, /dev/pts/")) << r.out;
    EXPECT_TRUE(has(r.out, ", 100 x 30\n")) << r.out;
}

TEST_F(DoctorTest, UsageOnAskingAndOnTooManyArguments) {
    DoctorRun r = doctor(dir.path(), {"--help"});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(has(r.out, "Usage: tandrel-doctor [DROPFILE]\n")) << r.out;
    r = doctor(dir.path(), {"a", "b"});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(has(r.out, "Usage: tandrel-doctor [DROPFILE]\n")) << r.out;
}

}  // namespace
