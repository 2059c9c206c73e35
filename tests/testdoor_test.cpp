// The test door end to end: the real binary, a socket pair as its caller
// line, and a drop file, driven as a caller would drive it.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/caller_steps.h"
#include "tests/door_process.h"
#include "tests/pseudo_terminal.h"

namespace {

using e2e::Arrives;
using e2e::CallerStep;
using e2e::DoorProcess;
using e2e::TempDir;
using e2e::play;

const char* const fg[16] = {"\x1b[0;30m", "\x1b[0;34m", "\x1b[0;32m", "\x1b[0;36m",
                            "\x1b[0;31m", "\x1b[0;35m", "\x1b[0;33m", "\x1b[0;37m",
                            "\x1b[1;30m", "\x1b[1;34m", "\x1b[1;32m", "\x1b[1;36m",
                            "\x1b[1;31m", "\x1b[1;35m", "\x1b[1;33m", "\x1b[1;37m"};
const char* const bg[8] = {"\x1b[40m", "\x1b[44m", "\x1b[42m", "\x1b[46m",
                           "\x1b[41m", "\x1b[45m", "\x1b[43m", "\x1b[47m"};

// What the caller receives from start-up to the end of the colour screen.
std::string colour_screen(bool ansi) {
    std::string cls = ansi ? "\x1b[0m\x1b[2J" : "\x0c";
    std::string out = cls + (ansi ? "\x1b[0;1;37m" : "");
    out += cls + "FIRST AN ANSI COLOUR TEST....\r\n\n";
    std::string back = bg[0];
    auto fore = [&](int c) {
        if (ansi)
            out += std::string(fg[c]) + back;
    };
    auto ground = [&](int c) {
        back = bg[c];
        if (ansi)
            out += back;
    };
    const struct {
        int fg, bg;
        const char* text;
    } steps[] = {{1, -1, "Dark Blue"},  {4, -1, "Dark Red"}, {2, -1, "Dark Green"},
                 {5, -1, "Magenta"},    {6, -1, "Brown"},    {15, -1, "White"},
                 {7, -1, "Grey"},       {14, -1, "Yellow"},  {3, -1, "Dark Cyan"},
                 {15, 1, "Dark Blue"},  {-1, 4, "Dark Red"}, {-1, 2, "Dark Green"},
                 {-1, 5, "Magenta"},    {-1, 6, "Brown"},    {-1, 0, "Black"},
                 {0, 7, "Black on grey"}, {-1, 3, "Black on Dark Cyan"}, {7, 0, nullptr}};
    for (const auto& s : steps) {
        if (s.fg >= 0)
            fore(s.fg);
        if (s.bg >= 0)
            ground(s.bg);
        if (s.text)
            out += std::string(s.text) + "\r\n";
    }
    return out + "\r\nPress Enter to continue";
}

std::string erase_prompt() {
    std::string out;
    for (int i = 0; i < 23; ++i)
        out += "\b \b";
    return out;
}

class TestDoorRun : public ::testing::Test {
protected:
    TempDir dir;
};

// With ANSI the drop file gives a birth date; without, it gives none.
TEST_F(TestDoorRun, ACallerGoesThroughEveryScreen) {
    for (bool ansi : {true, false}) {
        SCOPED_TRACE(ansi ? "ANSI" : "no ANSI");
        dir.write("DOOR.SYS", e2e::door_sys({{20, ansi ? "GR" : "NG"}, {32, ansi ? "05-17-61" : ""}}));
        DoorProcess door(dir.path(), {"DOOR.SYS"});
        const std::string birth = ansi ? "05-17-61" : "<unknown>";
        const std::string cls = ansi ? "\x1b[0m\x1b[2J" : "\x0c";
        const std::vector<CallerStep> steps = {
            {"", colour_screen(ansi), Arrives::alone},
            {"x\r", erase_prompt()},
            {"",
             "A few of the details available about the on-line caller....\r\n\n"
             "CALLER:         Jane Doe\r\n"
             "LOCATION:       Leeds, UK\r\n"
             "DATE OF BIRTH:  " + birth + "\r\n"
             "TELEPHONE:      0113 496 0000\r\n"
             "CONNECT:        38400 bps\r\n"
             "SECURITY:       50\r\n"
             "UPLOADS:        11\r\n"
             "DOWNLOADS:      22\r\n"
             "\r\nPress Enter to continue",
             Arrives::last},
            {"\r", "Now we illustrate one of the Tandrel input functions\r\n\n\n"
                   "\r\nWhat is your name? "},
            {"john smith\r", "John Smith\r\nYour name is \"John Smith\" is this correct? "},
            // Any other key is refused; Enter alone is no answer: the name
            // is asked for again.
            {"x\r", "\r\nWhat is your name? ", Arrives::alone},
            {"john\r", "John\r\nYour name is \"John\" is this correct? "},
            {"n", "N\r\nWhat is your name? "},
            {"jo\r", "Jo\r\nYour name is \"Jo\" is this correct? "},
        };
        ASSERT_TRUE(play(door, steps));
        door.send("y");
        EXPECT_EQ(door.read_to_end(), "Y" + cls + "Thanks for using the Tandrel test program.\r\n\r\n");
        EXPECT_EQ(door.wait(), 0);
    }
}

TEST_F(TestDoorRun, TheCallerHangsUpAtThePrompt) {
    dir.write("DOOR.SYS", e2e::door_sys());
    DoorProcess door(dir.path(), {"DOOR.SYS"});
    ASSERT_TRUE(door.expect("Press Enter to continue"));
    door.hang_up();
    EXPECT_EQ(door.wait(), 105);
    EXPECT_NE(door.stderr_text().find("Lost carrier..."), std::string::npos);
}

// The usual real line: a telnet socket. The door offers its options, takes
// the client's CR NUL and CR LF as Enter, and doubles a 0xFF it sends.
TEST_F(TestDoorRun, ATelnetCallerGetsThrough) {
    dir.write("DOOR.SYS", e2e::door_sys({{10, "Jane \xff Doe"}}));
    DoorProcess door(dir.path(), {"DOOR.SYS"}, {"TANDREL_COM1=telnet:fd:3"});
    const std::vector<CallerStep> steps = {
        // WONT TERMINAL-TYPE: the bytes stay CP437
        {"\xff\xfc\x18", "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x18", Arrives::first},
        {"", "Press Enter to continue"},
        {std::string("\xff\xfd\x01\r\0", 5), "CALLER:         Jane \xff\xff Doe\r\n"},  // DO ECHO, then Enter
        {"\r\n", "What is your name? "},
        {"ann\r\n", "Your name is \"Ann\" is this correct? "},
        {"y", "Thanks for using the Tandrel test program.\r\n\r\n"},
    };
    ASSERT_TRUE(play(door, steps));
    EXPECT_EQ(door.wait(), 0);
}

// A telnet caller on an xterm-like terminal says so when asked: every
// clear homes the cursor, CP437 line drawing arrives as UTF-8, and its
// Backspace (DEL) erases.
TEST_F(TestDoorRun, AnXtermCallerOnTelnetGetsUtf8) {
    dir.write("DOOR.SYS", e2e::door_sys({{11, "\xDA\xC4\xBF Leeds"}}));
    DoorProcess door(dir.path(), {"DOOR.SYS"}, {"TANDREL_COM1=telnet:fd:3"});
    const std::string negotiation =
        "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x18\xff\xfa\x18\x01\xff\xf0";
    const std::string cls = "\x1b[0m\x1b[2J\x1b[H";
    const std::vector<CallerStep> steps = {
        {std::string("\xff\xfb\x18\xff\xfa\x18") + '\0' + "xterm-256color\xff\xf0",
         negotiation + cls + "\x1b[0;1;37m" + cls + "FIRST AN ANSI COLOUR TEST", Arrives::first},
        {"", "Press Enter to continue"},
        {"\r", "LOCATION:       ┌─┐ Leeds\r\n"},
        {"\r", "What is your name? "},
        {"annx\x7f\r", "Annx\b \b\r\nYour name is \"Ann\" is this correct? "},
        {"y", cls + "Thanks for using the Tandrel test program.\r\n\r\n"},
    };
    ASSERT_TRUE(play(door, steps));
    EXPECT_EQ(door.wait(), 0);
}

// A scripted caller sends every key at once and stops sending: it is
// served to the end before its leaving counts as a lost carrier.
TEST_F(TestDoorRun, AScriptedCallerIsServedToTheEnd) {
    dir.write("DOOR.SYS", e2e::door_sys());
    DoorProcess door(dir.path(), {"DOOR.SYS"});
    door.send("\r\rjohn\ry");
    door.stop_sending();
    EXPECT_TRUE(door.expect("Your name is \"John\" is this correct? Y"));
    EXPECT_TRUE(door.expect("Thanks for using the Tandrel test program.\r\n"));
    EXPECT_EQ(door.wait(), 105);
}

// A BBS that hands the door its caller's socket by number in DOOR32.SYS:
// with TANDREL_COM1 unset the door talks on that descriptor, at the whole
// rate, and nothing reaches its standard output.
TEST_F(TestDoorRun, ADoor32CallerOnTheHandedSocket) {
    dir.write("door32.sys", "2\r\n3\r\n115200\r\nTest BBS\r\n7\r\nJane Doe\r\njd\r\n"
                            "50\r\n60\r\n1\r\n2\r\n");
    DoorProcess door(dir.path(), {"door32.sys"}, {"TANDREL_COM1"});  // unset
    const std::vector<CallerStep> steps = {
        {"", colour_screen(true), Arrives::alone},
        {"\r", "CONNECT:        115200 bps\r\nSECURITY:       50\r\n"},
        {"\r", "What is your name? "},
        {"ann\ry", "Thanks for using the Tandrel test program.\r\n\r\n"},
    };
    ASSERT_TRUE(play(door, steps));
    EXPECT_EQ(door.wait(), 0);
}

// A BBS that sees its caller go sends SIGHUP: the door treats it as the
// carrier dropping, and its shut-down still runs.
TEST_F(TestDoorRun, HangupSignalIsALostCarrier) {
    dir.write("DOOR.SYS", e2e::door_sys());
    DoorProcess door(dir.path(), {"DOOR.SYS"});
    ASSERT_TRUE(door.expect("Press Enter to continue"));
    door.signal(SIGHUP);
    EXPECT_EQ(door.wait(), 105);
    EXPECT_NE(door.stderr_text().find("Lost carrier..."), std::string::npos);
}

TEST_F(TestDoorRun, NoMinutesLeftEndsTheSession) {
    dir.write("DOOR.SYS", e2e::door_sys({{19, "0"}}));
    DoorProcess door(dir.path(), {"DOOR.SYS"});
    EXPECT_TRUE(door.expect("\r\nSorry. Your daily time allowance has expired for today\r\n"));
    EXPECT_EQ(door.wait(), 103);
}

TEST_F(TestDoorRun, NoDropFileEndsWith101) {
    DoorProcess door(dir.path(), {});
    EXPECT_EQ(door.wait(), 101);
    EXPECT_NE(door.stderr_text().find("Couldn't open drop file"), std::string::npos);
}

TEST_F(TestDoorRun, AnUnboundPortEndsWith104) {
    dir.write("DOOR.SYS", e2e::door_sys());
    DoorProcess door(dir.path(), {"DOOR.SYS"}, {"TANDREL_COM1=none"});
    EXPECT_EQ(door.wait(), 104);
    EXPECT_NE(door.stderr_text().find("Fossil not responding...RTFM."), std::string::npos);
}

// ---- Hostile callers and broken surroundings -------------------------------

using Clock = std::chrono::steady_clock;

long seconds_since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count();
}

// A caller who types an empty name and No, over and over, as fast as the
// door takes the keys, and reads nothing of what the door sends back.
class Flood {
public:
    explicit Flood(DoorProcess& door) : door_(door), fd_(door.caller_fd()) {
        fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
        for (int i = 0; i < 512; ++i)
            keys_ += "\rn";
    }
    // Floods until the door ends (its exit code) or `seconds` pass (-1).
    int until_the_end(int seconds) {
        Clock::time_point start = Clock::now();
        while (seconds_since(start) < seconds) {
            send();
            int code = door_.wait_within(50);
            if (code >= 0)
                return code;
        }
        return -1;
    }
    // Floods until the door has taken no key for a second: it is busy with
    // this caller's output, or no longer reading. False when that did not
    // happen in a minute.
    bool until_keys_pile_up() {
        Clock::time_point start = Clock::now();
        int refused = 0;
        while (refused < 20 && seconds_since(start) < 60) {
            refused = send() ? 0 : refused + 1;
            poll(nullptr, 0, 50);
        }
        return refused == 20;
    }

private:
    bool send() { return ::write(fd_, keys_.data(), keys_.size()) > 0; }

    DoorProcess& door_;
    int fd_;
    std::string keys_;
};

// The deadline still ends the session while the door waits on a caller
// who never reads, and the door does not wait long for it after that.
TEST_F(TestDoorRun, ACallerWhoFloodsAndNeverReadsIsEndedAtTheDeadline) {
    dir.write("DOOR.SYS", e2e::door_sys({{19, "1"}}));  // one minute left
    Clock::time_point start = Clock::now();
    DoorProcess door(dir.path(), {"DOOR.SYS"});
    EXPECT_EQ(Flood(door).until_the_end(120), 103);
    EXPECT_GE(seconds_since(start), 59);
    EXPECT_LE(seconds_since(start), 90);  // the deadline, a few seconds, and a loaded machine
}

// A sysop's terminal on a pseudo-terminal, with the caller on the line.
struct WithSysop {
    testpty::PseudoTerminal pty{25, 80};
};

// The sysop's keys still act while the door waits on a caller who never
// reads.
TEST_F(TestDoorRun, TheSysopEndsADoorWhoseCallerNeverReads) {
    const struct {
        const char* name;
        const char* keys;
        int code;
    } cases[] = {{"Alt-X", "\x1bx", 100}, {"Alt-H", "\x1bh", 105}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WithSysop sysop;
        dir.write("DOOR.SYS", e2e::door_sys());
        DoorProcess door(dir.path(), {"DOOR.SYS"}, {"TERM=xterm-256color"}, sysop.pty.terminal());
        ASSERT_TRUE(Flood(door).until_keys_pile_up());
        Clock::time_point start = Clock::now();
        sysop.pty.type_now(c.keys);
        EXPECT_EQ(door.wait_within(30'000), c.code);
        EXPECT_LE(seconds_since(start), 30);
    }
}

// A caller who is only slow, or stops reading for longer than an ending
// door would wait, still gets every byte.
TEST_F(TestDoorRun, ASlowCallerLosesNothing) {
    const struct {
        const char* name;
        int stall_ms;
        int bytes_a_tenth;  // read every 100 ms; 0: as fast as it comes
    } cases[] = {{"stops reading for 8 seconds", 8'000, 0}, {"reads 10 KB a second", 0, 1024}};
    // About 290 KB of output: more than the line and the driver hold, so
    // the door waits on the caller, and still has output at its end.
    const int rounds = 5000;
    std::string keys = "\r\r";
    for (int i = 0; i < rounds; ++i)
        keys += "\rn";
    keys += "john\ry";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("DOOR.SYS", e2e::door_sys());
        DoorProcess door(dir.path(), {"DOOR.SYS"});
        door.send(keys);
        poll(nullptr, 0, c.stall_ms);
        if (c.bytes_a_tenth == 0) {
            door.read_to_end(60'000);
        } else {
            char buf[1024];
            for (ssize_t n = 1; n > 0; poll(nullptr, 0, 100)) {
                pollfd p = {door.caller_fd(), POLLIN, 0};
                n = poll(&p, 1, 60'000) > 0 ? ::read(door.caller_fd(), buf, sizeof buf) : 0;
                if (n > 0)
                    door.received.append(buf, static_cast<std::size_t>(n));
            }
        }
        std::size_t asked = 0;
        for (std::size_t at = 0; (at = door.received.find("Your name is \"\" is this correct? N", at)) !=
                                 std::string::npos;
             ++at)
            ++asked;
        EXPECT_EQ(asked, static_cast<std::size_t>(rounds));
        EXPECT_NE(door.received.find("Thanks for using the Tandrel test program.\r\n\r\n"),
                  std::string::npos);
        EXPECT_EQ(door.wait_within(60'000), 0);
    }
}

// A FIFO nobody writes to would hold the door in its open for ever.
TEST_F(TestDoorRun, AFifoAsTheDropFileIsRefused) {
    ASSERT_EQ(mkfifo(dir.file("DOOR.SYS").c_str(), 0600), 0);
    DoorProcess door(dir.path(), {"DOOR.SYS"});
    EXPECT_EQ(door.wait_within(20'000), 101);
    EXPECT_NE(door.stderr_text().find("Drop file DOOR.SYS is not a regular file"), std::string::npos)
        << door.stderr_text();
}

// ... and a FIFO nobody reads as the screen dump would hold it at its exit.
TEST_F(TestDoorRun, AFifoAsTheScreenDumpIsRefused) {
    ASSERT_EQ(mkfifo(dir.file("screen.txt").c_str(), 0600), 0);
    dir.write("DOOR.SYS", e2e::door_sys());
    DoorProcess door(dir.path(), {"DOOR.SYS"}, {"TANDREL_SCREEN_DUMP=" + dir.file("screen.txt")});
    door.send("\r\rjohn\ry");
    EXPECT_TRUE(door.expect("Thanks for using the Tandrel test program.\r\n"));
    EXPECT_EQ(door.wait_within(20'000), 0);
    EXPECT_NE(door.stderr_text().find("could not write the screen dump " + dir.file("screen.txt") +
                                      ": not a regular file"),
              std::string::npos)
        << door.stderr_text();
}

// A listening socket whose queue is full: connects to it are never answered.
class DeafListener {
public:
    DeafListener(int family, const std::string& path) {
        fd_ = socket(family, SOCK_STREAM, 0);
        if (family == AF_INET) {
            sockaddr_in a = {};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
            socklen_t len = sizeof a;
            getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
            where = "tcp:127.0.0.1:" + std::to_string(ntohs(a.sin_port));
            addr_.assign(reinterpret_cast<char*>(&a), sizeof a);
        } else {
            sockaddr_un a = {};
            a.sun_family = AF_UNIX;
            std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
            bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
            where = "unix:" + path;
            addr_.assign(reinterpret_cast<char*>(&a), sizeof a);
        }
        listen(fd_, 0);
        for (int i = 0; i < 4; ++i) {  // fill the queue
            int c = socket(family, SOCK_STREAM | SOCK_NONBLOCK, 0);
            connect(c, reinterpret_cast<const sockaddr*>(addr_.data()), static_cast<socklen_t>(addr_.size()));
            fillers_[i] = c;
        }
    }
    ~DeafListener() {
        for (int c : fillers_)
            close(c);
        close(fd_);
    }
    std::string where;

private:
    int fd_;
    int fillers_[4];
    std::string addr_;
};

TEST_F(TestDoorRun, ABbsThatNeverAnswersTheConnectEndsWith104) {
    for (int family : {AF_INET, AF_UNIX}) {
        DeafListener bbs(family, dir.file("bbs.sock"));
        SCOPED_TRACE(bbs.where);
        dir.write("DOOR.SYS", e2e::door_sys());
        Clock::time_point start = Clock::now();
        DoorProcess door(dir.path(), {"DOOR.SYS"}, {"TANDREL_COM1=" + bbs.where});
        EXPECT_EQ(door.wait_within(60'000), 104);
        EXPECT_GE(seconds_since(start), 4);
        EXPECT_LE(seconds_since(start), 30);
        EXPECT_NE(door.stderr_text().find("no answer within 5 seconds"), std::string::npos)
            << door.stderr_text();
    }
}

// A key sequence from the sysop's terminal with a number past any int.
TEST_F(TestDoorRun, AnEndlessNumberFromTheSysopsTerminalIsDropped) {
    WithSysop sysop;
    dir.write("DOOR.SYS", e2e::door_sys());
    DoorProcess door(dir.path(), {"DOOR.SYS"}, {"TERM=xterm-256color"}, sysop.pty.terminal());
    ASSERT_TRUE(door.expect("Press Enter to continue"));
    sysop.pty.type_now("\x1b[4444444444~\x1b[" + std::string(100, '9') + "A");
    poll(nullptr, 0, 500);
    sysop.pty.type_now("\x1bx");
    EXPECT_EQ(door.wait_within(30'000), 100);
}

// Descriptor flags as /proc shows them (octal), -1 when unreadable.
long descriptor_flags(pid_t pid, const std::string& fd) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/fdinfo/" + fd);
    std::string word;
    while (in >> word)
        if (word == "flags:" && in >> word)
            return std::strtol(word.c_str(), nullptr, 8);
    return -1;
}

// A program the door starts must not inherit what the door opened: here
// the sysop's view, with the caller's line it was given (3) left alone.
TEST_F(TestDoorRun, NothingTheDoorOpensIsPassedOn) {
    WithSysop sysop;
    dir.write("DOOR.SYS", e2e::door_sys());
    DoorProcess door(dir.path(), {"DOOR.SYS"}, {"TERM=xterm-256color"}, sysop.pty.terminal());
    ASSERT_TRUE(door.expect("Press Enter to continue"));
    std::string shown;
    for (int i = 0; i < 100 && shown.find("TEST PROGRAM") == std::string::npos; ++i) {
        poll(nullptr, 0, 100);
        shown += sysop.pty.take_output();
    }
    ASSERT_NE(shown.find("TEST PROGRAM"), std::string::npos);  // the view is up
    std::string fds = "/proc/" + std::to_string(door.pid()) + "/fd";
    DIR* d = opendir(fds.c_str());
    ASSERT_NE(d, nullptr);
    int checked = 0;
    while (dirent* e = readdir(d)) {
        std::string fd = e->d_name;
        if (fd == "." || fd == ".." || std::atoi(fd.c_str()) <= 3)
            continue;
        EXPECT_NE(descriptor_flags(door.pid(), fd) & O_CLOEXEC, 0) << "descriptor " << fd;
        ++checked;
    }
    closedir(d);
    EXPECT_GE(checked, 2);  // the view's two streams at least
    sysop.pty.type_now("\x1bx");
    EXPECT_EQ(door.wait_within(30'000), 100);
}

}  // namespace
