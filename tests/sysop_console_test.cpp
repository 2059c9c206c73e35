// The sysop's side as a whole: a terminal found or not, keys from it, the
// headless copy of standard output, the screen dump, the terminal given back.
#include "host/sysop/sysop_console.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pseudo_terminal.h"

namespace {

using host::SysopConsole;
using host::SysopConsoleConfig;

// A pipe standing for standard error, read back at the end.
struct LogPipe {
    LogPipe() {
        EXPECT_EQ(pipe(fds), 0);
        fcntl(fds[0], F_SETFL, O_NONBLOCK);
    }
    ~LogPipe() {
        close(fds[0]);
        close(fds[1]);
    }
    std::string text() const {
        std::string out;
        char buf[512];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0)
            out.append(buf, static_cast<std::size_t>(n));
        return out;
    }
    int fds[2];
};

std::string file_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::uint16_t> keys_in(pc::Keyboard& keyboard) {
    std::vector<std::uint16_t> keys;
    while (keyboard.has_key())
        keys.push_back(keyboard.pop());
    return keys;
}

struct SysopConsoleTest : testing::Test {
    SysopConsoleTest() {
        video.set_geometry(20, 3);
        const char* text = "Caf\x82 \xcd";
        for (int i = 0; text[i]; ++i)
            video.put_cell(0, i, static_cast<std::uint8_t>(text[i]), 0x07);
        video.put_cell(2, 0, 'S', 0x70);
    }
    SysopConsoleConfig on_terminal(testpty::PseudoTerminal& pty) {
        SysopConsoleConfig config;
        config.terminal_fd = pty.terminal();
        config.keyboard_fd = pty.terminal();
        config.log_fd = log.fds[1];
        config.term = "xterm-256color";
        return config;
    }
    pc::Video video;
    pc::Keyboard keyboard;
    LogPipe log;
};

TEST_F(SysopConsoleTest, RunsHeadlessWhenStdioIsTheCallersLine) {
    testpty::PseudoTerminal pty(30, 100);
    SysopConsoleConfig config = on_terminal(pty);
    config.stdio_is_caller_line = true;
    SysopConsole console;
    console.start(config, video, keyboard);
    EXPECT_FALSE(console.has_terminal());
    EXPECT_EQ(console.key_fd(), -1);
    console.stdout_written("\x1b[0m\x1b[2J", 8);
    console.stdout_written("\n\x04 Lost carrier...\n", 19);
    console.finish();
    EXPECT_EQ(log.text(), "\u2666 Lost carrier...\n");
    EXPECT_EQ(pty.take_output(), "");  // nothing reached the terminal
}

TEST_F(SysopConsoleTest, RunsHeadlessWhenStandardOutputIsNoTerminal) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    SysopConsoleConfig config;
    config.terminal_fd = out[1];
    config.log_fd = log.fds[1];
    SysopConsole console;
    console.start(config, video, keyboard);
    EXPECT_FALSE(console.has_terminal());
    console.stdout_written("\nCouldn't open drop file", 24);
    console.finish();
    console.finish();
    EXPECT_EQ(log.text(), "Couldn't open drop file\n");
    close(out[0]);
    close(out[1]);
}

// Texts that a door puts at places on the screen (a status line through
// standard output) reach the log as lines of their own.
TEST_F(SysopConsoleTest, HeadlessTextPutElsewhereStartsALineOfItsOwn) {
    SysopConsoleConfig config;
    config.stdio_is_caller_line = true;
    config.log_fd = log.fds[1];
    SysopConsole console;
    console.start(config, video, keyboard);
    console.stdout_written("Ann of Leeds at 0", 17);
    console.stdout_moved();
    console.stdout_moved();  // no empty line
    console.stdout_written("\x1b[1mSecurity: 5", 16);
    console.stdout_moved();
    console.stdout_written("DOOR ", 5);
    console.finish();
    EXPECT_EQ(log.text(), "Ann of Leeds at 0\nSecurity: 5\nDOOR \n");
}

TEST_F(SysopConsoleTest, RunsHeadlessAndSaysWhyWhenTheTerminalTypeIsUnknown) {
    testpty::PseudoTerminal pty(30, 100);
    SysopConsoleConfig config = on_terminal(pty);
    config.term = "no-such-terminal-type";
    SysopConsole console;
    console.start(config, video, keyboard);
    EXPECT_FALSE(console.has_terminal());
    console.finish();
    EXPECT_EQ(log.text(), "tandrel: no local screen: terminal type \"no-such-terminal-type\" is not known\n");
}

TEST_F(SysopConsoleTest, WritesTheScreenDumpAtExit) {
    char dir[] = "/tmp/tandrel-dump-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/screen.txt";
    SysopConsoleConfig config;
    config.stdio_is_caller_line = true;
    config.log_fd = log.fds[1];
    config.dump_path = path;
    {
        SysopConsole console;
        console.start(config, video, keyboard);
        video.put_cell(1, 1, 0xDB, 0x07);  // what is on the screen at exit counts
    }  // finished by its destructor, as at exit
    EXPECT_EQ(file_text(path), "Café ═\n █\nS\n");
    std::remove(path.c_str());

    config.dump_path = std::string(dir) + "/no/such/dir/screen.txt";
    SysopConsole console;
    console.start(config, video, keyboard);
    console.finish();
    EXPECT_EQ(log.text(), "tandrel: could not write the screen dump " + config.dump_path +
                              ": No such file or directory\n");
    rmdir(dir);
}

// A FIFO would hold the door at its exit while nobody reads it, and a
// device is no place for a dump: both are refused, without waiting.
TEST_F(SysopConsoleTest, RefusesAScreenDumpThatIsNoRegularFile) {
    char dir[] = "/tmp/tandrel-dump-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string fifo = std::string(dir) + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string path;
        bool reader;
    } cases[] = {{fifo, false}, {fifo, true}, {"/dev/null", false}, {dir, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + (c.reader ? " with a reader" : ""));
        int reader = c.reader ? open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        SysopConsoleConfig config;
        config.stdio_is_caller_line = true;
        config.log_fd = log.fds[1];
        config.dump_path = c.path;
        SysopConsole console;
        console.start(config, video, keyboard);
        console.finish();
        EXPECT_EQ(log.text(), "tandrel: could not write the screen dump " + c.path +
                                  ": not a regular file\n");
        if (reader >= 0)
            close(reader);
    }
    std::remove(fifo.c_str());
    rmdir(dir);
}

TEST_F(SysopConsoleTest, DrawsOnTheSysopsTerminalAndGivesItBack) {
    testpty::PseudoTerminal pty(30, 100);
    termios before = pty.modes();
    SysopConsole console;
    console.start(on_terminal(pty), video, keyboard);
    ASSERT_TRUE(console.has_terminal());
    EXPECT_TRUE(pty.take_output().find("Café ═") != std::string::npos);
    termios raw = pty.modes();
    EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_FALSE(raw.c_iflag & (ICRNL | IXON));

    console.stdout_written("not for the log\n", 16);  // the view shows the screen
    video.put_cell(1, 0, 'X', 0x07);
    console.screen_touched(1000);
    EXPECT_TRUE(pty.take_output().find('X') != std::string::npos);
    video.put_cell(1, 0, 'Y', 0x07);
    console.screen_touched(1010);  // too soon after the last redraw
    EXPECT_EQ(pty.take_output().find('Y'), std::string::npos);
    console.going_idle(1020);  // but always before a wait
    EXPECT_TRUE(pty.take_output().find('Y') != std::string::npos);

    console.finish();
    std::string out = pty.take_output();
    EXPECT_TRUE(out.find("\x1b[0;37;40mCafé ═") != std::string::npos) << out;
    termios after = pty.modes();
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(log.text(), "");
}

TEST_F(SysopConsoleTest, PutsTypedKeysIntoTheBiosBuffer) {
    testpty::PseudoTerminal pty(30, 100);
    SysopConsole console;
    console.start(on_terminal(pty), video, keyboard);
    ASSERT_TRUE(console.has_terminal());
    ASSERT_GE(console.key_fd(), 0);

    pty.type("a\r\x1b[A\x1bh\x1b-\x1b=\x1b[[A");
    console.poll_keys(0);
    EXPECT_EQ(keys_in(keyboard), (std::vector<std::uint16_t>{
                                     0x1E61, 0x1C0D, 0x4800, 0x2300, 0x8200, 0x8300, 0x3B00}));

    // A lone Escape: held for the wait, then given as the Escape key.
    pty.type("\x1b");
    console.poll_keys(100);
    EXPECT_FALSE(keyboard.has_key());
    EXPECT_EQ(console.wait_limit_ms(100), host::KeyDecoder::escape_wait_ms);
    EXPECT_EQ(console.wait_limit_ms(140), 10);
    console.poll_keys(100 + host::KeyDecoder::escape_wait_ms);
    EXPECT_EQ(keys_in(keyboard), (std::vector<std::uint16_t>{0x011B}));
    EXPECT_EQ(console.wait_limit_ms(200), -1);
    console.finish();
}

TEST_F(SysopConsoleTest, KeepsKeysThatDoNotFitUntilThereIsRoom) {
    testpty::PseudoTerminal pty(30, 100);
    SysopConsole console;
    console.start(on_terminal(pty), video, keyboard);
    std::string typed = "abcdefghijklmnopqrstuvwxyz0123456789";
    pty.type(typed);
    std::string got;
    for (int round = 0; round < 10 && got.size() < typed.size(); ++round) {
        console.poll_keys(0);
        while (keyboard.has_key())
            got += static_cast<char>(keyboard.pop() & 0xFF);
    }
    EXPECT_EQ(got, typed);
    console.finish();
}

TEST_F(SysopConsoleTest, GivesTheTerminalBackInAnEmergency) {
    testpty::PseudoTerminal pty(30, 100);
    termios before = pty.modes();
    SysopConsole console;
    console.start(on_terminal(pty), video, keyboard);
    pty.take_output();
    SysopConsole::emergency_restore();
    std::string out = pty.take_output();
    EXPECT_TRUE(out.find("\x1b[?1049l") != std::string::npos) << out;
    EXPECT_TRUE(out.find("Café ═") != std::string::npos);
    EXPECT_EQ(pty.modes().c_lflag, before.c_lflag);
    SysopConsole::emergency_restore();  // once only
    EXPECT_EQ(pty.take_output(), "");
    console.finish();
}

}  // namespace
