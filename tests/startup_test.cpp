// Start-up and shut-down: the order of their requests, and every exit code
// with its text and whether the shut-down ran.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kit/door.h"
#include "kit/fossil.h"
#include "kit/held_output.h"
#include "kit/keys.h"
#include "kit/local/window.h"
#include "kit/output.h"
#include "kit/supervise.h"
#include "pc/intr.h"
#include "tests/kit_session.h"

namespace {

// A test host that also notes, in one list with the interrupt requests, the
// streams being closed, standard output and the way the process ends.
class EventHost : public testpc::TestHost {
public:
    void close_files() override { events.push_back("close files"); }
    void stdout_written(const char* text, std::size_t n) override {
        TestHost::stdout_written(text, n);
        events.push_back("out " + std::string(text, n));
    }
    [[noreturn]] void exit(int code) override {
        events.push_back("exit " + std::to_string(code));
        throw testpc::Exited{code};
    }
    [[noreturn]] void exit_now(int code) override {
        events.push_back("exit_now " + std::to_string(code));
        throw testpc::Exited{code};
    }
    std::vector<std::string> events;
    std::vector<testpc::Request> requests;
};

// Requests that mark the steps: the multitasker probes, video mode and
// character generator, Ctrl-Break and device information, and the driver.
// Cursor and character services of the window and status line are left
// out.
void note_request(std::uint8_t vector, const pc::Regs& r, void* context) {
    auto* host = static_cast<EventHost*>(context);
    char name[16];
    std::snprintf(name, sizeof name, "int%02X %02X", vector, r.ah);
    bool marks = vector == 0x14 || vector == 0x15 || vector == 0x2F ||
                 (vector == 0x21 && r.ah != 0x02) ||
                 (vector == 0x10 && (r.ah == 0x0F || r.ah == 0x11));
    if (marks)
        host->events.push_back(name);
    host->requests.push_back({vector, r.ax, r.bx, r.cx, r.dx});
}

struct Outcome {
    int code;  // -1: the door returned from its main routine
    bool shut_down;
};

std::string door_sys(const char* port, const char* baud, const char* minutes,
                     const char* graphics) {
    std::vector<std::string> lines(36, "0");
    lines[0] = port;
    lines[1] = baud;
    lines[2] = "8";
    lines[9] = "Jane Doe";
    lines[10] = "Springfield";
    lines[14] = "30";
    lines[18] = minutes;
    lines[19] = graphics;
    lines[20] = "24";
    std::string text;
    for (const std::string& l : lines)
        text += l + "\r\n";
    return text;
}

class StartUp : public ::testing::Test {
protected:
    void SetUp() override {
        kittest::reset_kit();
        std::signal(SIGINT, SIG_DFL);
        pc::set_intr_trace(note_request, &host);
        path_ = ::testing::TempDir() + "tandrel_startup_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".sys";
        std::remove(path_.c_str());
    }
    void TearDown() override {
        pc::set_intr_trace(nullptr, nullptr);
        std::signal(SIGINT, SIG_DFL);
        std::remove(path_.c_str());
    }

    const char* drop_file(const std::string& text) {
        std::FILE* f = std::fopen(path_.c_str(), "wb");
        std::fputs(text.c_str(), f);
        std::fclose(f);
        return path_.c_str();
    }
    const char* on_line_file(bool ansi) {
        pc.fossil.attach(1, &line);
        return drop_file(door_sys("COM2:", "2400", "45", ansi ? "GR" : "NG"));
    }
    const char* local_file() { return drop_file(door_sys("COM1:", "0", "45", "GR")); }

    // The door entry contract: door_init, then door_shutdown registered to
    // run when the process ends, by a return or by any exit after it.
    Outcome run_door(const char* path, const std::function<void()>& work = [] {}) {
        bool registered = false;
        int code = -1;
        try {
            door_init(path);
            registered = true;
            work();
        } catch (const testpc::Exited& e) {
            code = e.code;
        }
        if (!registered)
            return {code, false};
        try {
            door_shutdown();
        } catch (const testpc::Exited& e) {
            return {e.code, true};  // a nested exit: the new code wins
        }
        return {code, true};
    }

    // The events from `from` on, each run of equal ones kept once.
    std::vector<std::string> steps(std::size_t from = 0) const {
        std::vector<std::string> out;
        for (std::size_t i = from; i < host.events.size(); ++i)
            if (out.empty() || out.back() != host.events[i])
                out.push_back(host.events[i]);
        return out;
    }

    std::string caller() { return line.sent; }
    std::string row(int r) const {
        std::string text;
        for (int c = 0; c < pc.video.cols(); ++c)
            text += static_cast<char>(pc.video.char_at(r, c));
        return text;
    }

    EventHost host;
    pc::Machine pc{host};
    testpc::ScriptedLine line{host};

private:
    std::string path_;
};

const std::vector<std::string> probes_to_raw_mode = {
    "int21 2B", "int21 E4", "int21 30", "int15 10", "int2F 16",  // multitaskers
    "int10 0F", "int10 11",                                      // video mode, rows
    "int21 33", "int21 44",                                      // raw mode
};

std::vector<std::string> then(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<std::string> on_line_rest = {
    "int14 04",                     // the driver, once the drop file has named it
    "int14 0B",                     // the caller's clear
    "out \x1b[0m\x1b[2J",           // the local clear
    "int14 0B", "int10 0F",         // bright white to both sides
    "int14 03",                     // carrier
};

// ---- Start-up -------------------------------------------------------------

TEST_F(StartUp, OnLineOrder) {
    door_init(on_line_file(true));
    EXPECT_EQ(steps(), then(probes_to_raw_mode, on_line_rest));
    // The driver was opened on the port the drop file named.
    auto init = std::find_if(host.requests.begin(), host.requests.end(),
                             [](const testpc::Request& r) { return r.vector == 0x14; });
    EXPECT_EQ(init->ax >> 8, 0x04);
    EXPECT_EQ(init->dx, 1);
    // The status line comes last: its cursor restore is the final request.
    EXPECT_EQ(host.requests.back().vector, 0x10);
    EXPECT_EQ(host.requests.back().ax >> 8, 0x02);
    EXPECT_EQ(row(23).substr(0, 31), "Jane Doe of Springfield at 2400");
    EXPECT_EQ(caller(), "\x1b[0m\x1b[2J\x1b[0;1;37m");
}

TEST_F(StartUp, LocalSessionAsksNothingOfTheDriver) {
    door_init(local_file());
    EXPECT_EQ(steps(), then(probes_to_raw_mode, {"out \x1b[0m\x1b[2J", "int10 0F"}));
    EXPECT_EQ(door.baud, 0);
}

// A line source that notes what the driver asked and hands over the
// scripted line.
struct NotingSource : pc::LineSource {
    pc::Line* line_for_handle(int port, int handle) override {
        asked.push_back({port, handle});
        return line;
    }
    pc::Line* line = nullptr;
    std::vector<std::pair<int, int>> asked;
};

// A DOOR32.SYS for a socket caller: the driver hears of the descriptor
// before the port opens, and the port then runs on the line it was given.
TEST_F(StartUp, Door32SocketHandleReachesTheDriverBeforeItOpens) {
    char dir[] = "/tmp/tandrel-startup-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/DOOR32.SYS";
    const struct {
        const char* comm_and_handle;
        std::vector<std::pair<int, int>> asked;
    } cases[] = {
        {"2\r\n9\r\n", {{0, 9}}},
        {"2\r\n-1\r\n", {}},  // no handle: the port keeps its own line
        {"1\r\n9\r\n", {}},   // a serial handle is not a descriptor here
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.comm_and_handle);
        kittest::reset_kit();
        host.events.clear();
        NotingSource source;
        source.line = &line;
        pc.fossil.attach(0, nullptr);
        pc.fossil.set_line_source(&source);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fputs((std::string(c.comm_and_handle) +
                    "115200\r\nBBS\r\n1\r\nJane Doe\r\njd\r\n30\r\n45\r\n1\r\n1\r\n")
                       .c_str(),
                   f);
        std::fclose(f);
        if (c.asked.empty()) {
            EXPECT_EQ(run_door(path.c_str()).code, EXIT_NO_FOSSIL);  // COM1 has no line here
        } else {
            door_init(path.c_str());
            auto bind = std::find(host.events.begin(), host.events.end(), "int14 1F");
            ASSERT_NE(bind, host.events.end());
            EXPECT_EQ(*std::next(bind), "int14 04");
            EXPECT_EQ(caller(), "\x1b[0m\x1b[2J\x1b[0;1;37m");
        }
        EXPECT_EQ(source.asked, c.asked);
        pc.fossil.set_line_source(nullptr);
    }
    std::remove(path.c_str());
    rmdir(dir);
}

TEST_F(StartUp, SetsTheScreenTheWindowAndTheColour) {
    door.screen_seg = door.video_off = 1;
    door.local_method = 2;
    door_init(local_file());
    EXPECT_EQ(door.video_seg, 0xB800);
    EXPECT_EQ(door.screen_seg, 0xB800);
    EXPECT_EQ(door.video_off, 0);
    EXPECT_EQ(door.local_method, 0);
    EXPECT_EQ(door.screen_cols, 80);
    EXPECT_EQ(door.screen_rows, 25);
    std::int16_t l, t, r, b;
    win_get(&l, &t, &r, &b);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(r, 79);
    EXPECT_EQ(b, 22);
    EXPECT_STREQ(door.bg_code, "\x1b[40m");
    EXPECT_TRUE(pc.dos.raw());
    EXPECT_FALSE(pc.dos.break_checking());
}

TEST_F(StartUp, MonochromeModeAndAPresetHeight) {
    pc.video.set_mode(7);
    door.screen_rows = 43;
    door_init(local_file());
    EXPECT_EQ(door.video_seg, 0xB000);
    EXPECT_EQ(door.screen_rows, 43);
    std::int16_t l, t, r, b;
    win_get(&l, &t, &r, &b);
    EXPECT_EQ(b, 40);
}

TEST_F(StartUp, DropFileMinutesReplaceTheDefaultDeadline) {
    std::time_t start = pc::time_now();
    door_init(local_file());
    EXPECT_EQ(door.time_end, start + 45 * 60);
}

TEST_F(StartUp, WithoutMinutesTheDeadlineIsThirtyMinutesOn) {
    std::time_t start = pc::time_now();
    door_init(drop_file("BBS\r\nSys\r\nOp\r\nCOM1\r\n0 BAUD,N,8,1\r\n"));  // a short DORINFO
    EXPECT_EQ(door.time_end, start + 1800);
    EXPECT_NE(row(24).find("Time: 30 "), std::string::npos) << row(24);
}

// local_int29 set before start-up sends the window's characters through
// DOS fast console output (INT 29h) instead of display output.
TEST_F(StartUp, LocalInt29ChoosesTheWindowsOutput) {
    for (int fast : {0, 1}) {
        SCOPED_TRACE(fast);
        kittest::reset_kit();
        door.local_int29 = static_cast<std::uint8_t>(fast);
        door_init(local_file());
        host.requests.clear();
        door_puts("ab");
        int int29 = 0, display = 0;
        for (const testpc::Request& r : host.requests) {
            int29 += r.vector == 0x29;
            display += r.vector == 0x21 && (r.ax >> 8) == 0x02;
        }
        EXPECT_EQ(int29, fast ? 2 : 0);
        EXPECT_EQ(display, fast ? 0 : 2);
    }
}

// The status rows as each cursor restore (INT 10h 02h) finds them, which
// ends every blanking and painting of them: "blank" or "painted", each run
// of equal ones kept once.
void note_status_rows(std::uint8_t vector, const pc::Regs& r, void* context) {
    if (vector != 0x10 || r.ah != 0x02)
        return;
    const pc::Video& video = pc::machine().video;
    bool blank = true;
    for (int row = video.rows() - 2; row < video.rows(); ++row)
        for (int col = 0; col < 79; ++col)
            blank = blank && video.char_at(row, col) == ' ';
    auto* states = static_cast<std::vector<std::string>*>(context);
    std::string state = blank ? "blank" : "painted";
    if (states->empty() || states->back() != state)
        states->push_back(state);
}

// The clear screen blanks the status rows and its tick paints them; start-up
// then blanks them once more and paints them last of all.
TEST_F(StartUp, EndsByBlankingAndPaintingTheStatusRows) {
    std::vector<std::string> states;
    pc::set_intr_trace(note_status_rows, &states);
    door_init(on_line_file(true));
    EXPECT_EQ(states, (std::vector<std::string>{"blank", "painted", "blank", "painted"}));
}

// Ignored before the drop file is read, and so before any exit of start-up.
TEST_F(StartUp, CtrlCIsIgnoredFromBeforeTheDropFile) {
    EXPECT_EQ(run_door("/nonexistent/drop").code, 101);
    EXPECT_EQ(std::signal(SIGINT, SIG_DFL), SIG_IGN);
}

// ---- Shut-down ------------------------------------------------------------

TEST_F(StartUp, ShutDownOrderOnLine) {
    door_init(on_line_file(false));
    std::size_t from = host.events.size();
    door_shutdown();
    EXPECT_EQ(steps(from), (std::vector<std::string>{
                               "int14 03",      // the drain's status reads
                               "int14 05",      // release
                               "close files",   //
                               "int21 44",      // raw mode off
                               "int14 0B",      // line end to the caller
                               "int10 0F",      // and to the window
                               "out \x1b[0;2;37m\n",
                           }));
    EXPECT_FALSE(pc.dos.raw());
    EXPECT_EQ(caller().substr(caller().size() - 2), "\r\n");
}

TEST_F(StartUp, ShutDownOfALocalSession) {
    door_init(local_file());
    std::size_t from = host.events.size();
    door_shutdown();
    EXPECT_EQ(steps(from), (std::vector<std::string>{
                               "close files", "int21 44", "int10 0F", "out \x1b[0;2;37m\n"}));
    EXPECT_FALSE(pc.dos.raw());
}

// A driver that takes nothing more once it has been released.
class ReleasingDriver : public pc::Device {
public:
    void interrupt(std::uint8_t, pc::Regs& r) override {
        switch (r.ah) {
        case 0x04:
            r.ax = 0x1954;
            break;
        case 0x03:
            r.ax = 0x6080;  // output empty, carrier
            break;
        case 0x05:
            released = true;
            r.ax = 0;
            break;
        case 0x0B:
            if (!released)
                sent += static_cast<char>(r.al);
            r.ax = released ? 0 : 1;
            break;
        default:
            r.ax = 0;
        }
    }
    bool released = false;
    std::string sent;
};

TEST_F(StartUp, ShutDownEndsThoughTheReleasedDriverRefusesTheLineEnd) {
    ReleasingDriver driver;
    pc::set_vector(0x14, &driver);
    door_init(on_line_file(false));
    door_shutdown();
    EXPECT_TRUE(driver.released);
    EXPECT_EQ(driver.sent, "\x0c");
    EXPECT_EQ(host.events.back(), "out \x1b[0;2;37m\n");
}

// A caller who has stopped reading gets a few seconds at the end, then what
// it did not take is given up and the door ends.
TEST_F(StartUp, ShutDownGivesUpOnACallerWhoDoesNotRead) {
    door_init(on_line_file(false));
    line.stop_reading(host.ms);
    door_puts("never read");
    std::uint64_t from = host.ms;
    door_shutdown();
    EXPECT_LE(host.ms, from + ENDING_GRACE_SECONDS * 1000 + 1000);
    EXPECT_EQ(caller().find("never read"), std::string::npos);
    EXPECT_EQ(host.events.back(), "out \x1b[0;2;37m\n");
}

TEST_F(StartUp, DoorExitLeavesOnceThroughTheLibraryAndFromTheHandlerAtOnce) {
    EXPECT_THROW(door_exit(100), testpc::Exited);
    door_shutting_down = true;
    EXPECT_THROW(door_exit(105), testpc::Exited);
    EXPECT_EQ(steps(), (std::vector<std::string>{"exit 100", "exit_now 105"}));
}

// ---- Exit codes -----------------------------------------------------------

const std::string reset_tail = "\x1b[0;2;37m\n";

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(StartUp, NormalEndRunsTheShutDown) {
    Outcome o = run_door(on_line_file(false), [] { door_puts("bye"); });
    EXPECT_EQ(o.code, -1);
    EXPECT_TRUE(o.shut_down);
    EXPECT_TRUE(ends_with(caller(), "bye\r\n"));
    EXPECT_TRUE(ends_with(host.out, reset_tail));
}

TEST_F(StartUp, Exit100SysopEndClearsBothScreens) {
    Outcome o = run_door(on_line_file(true), [this] {
        host.ext_key(0x2D);  // Alt-X
        door_getkey();
    });
    EXPECT_EQ(o.code, 100);
    EXPECT_TRUE(o.shut_down);
    EXPECT_TRUE(ends_with(caller(), "\x1b[0m\x1b[2J\r\n"));
    EXPECT_TRUE(ends_with(host.out, "\x1b[0m\x1b[2J" + reset_tail));
}

TEST_F(StartUp, Exit101NoDropFileDuringStartUp) {
    Outcome o = run_door("/nonexistent/drop");
    EXPECT_EQ(o.code, 101);
    EXPECT_FALSE(o.shut_down);
    EXPECT_EQ(host.out, "\nTried the drop file named on the command line: /nonexistent/drop"
                        "\nCouldn't open drop file");
    EXPECT_TRUE(line.sent.empty());
}

TEST_F(StartUp, Exit102KeyboardTimeout) {
    Outcome o = run_door(on_line_file(false), [] { kbd_timeout_exit(); });
    EXPECT_EQ(o.code, 102);
    EXPECT_TRUE(o.shut_down);
    EXPECT_TRUE(ends_with(caller(), "\r\nKeyboard timeout. Returning to BBS\r\n\r\n"));
    EXPECT_TRUE(ends_with(host.out, reset_tail));
}

TEST_F(StartUp, Exit103TimeUp) {
    Outcome o = run_door(on_line_file(false), [this] {
        host.advance_ms(46 * 60 * 1000);
        time_check();
    });
    EXPECT_EQ(o.code, 103);
    EXPECT_TRUE(o.shut_down);
    EXPECT_TRUE(ends_with(
        caller(), "\r\nSorry. Your daily time allowance has expired for today\r\n\r\n"));
}

// A drop file whose minutes are already used up ends the door at the first
// tick, the clear screen of start-up.
TEST_F(StartUp, Exit103DuringStartUp) {
    pc.fossil.attach(1, &line);
    Outcome o = run_door(drop_file(door_sys("COM2:", "2400", "-1", "NG")));
    EXPECT_EQ(o.code, 103);
    EXPECT_FALSE(o.shut_down);
    EXPECT_EQ(caller(), "\x0c\r\nWARNING: -1 mins left!\x1b[u"
                        "\r\nSorry. Your daily time allowance has expired for today\r\n");
    EXPECT_EQ(host.out.find("\x1b[0;2;37m"), std::string::npos);
}

TEST_F(StartUp, Exit104NoDriverDuringStartUp) {
    Outcome o = run_door(drop_file(door_sys("COM3:", "2400", "45", "GR")));  // nothing on COM3
    EXPECT_EQ(o.code, 104);
    EXPECT_FALSE(o.shut_down);
    EXPECT_EQ(host.out, "\nFossil not responding...RTFM.\n");
}

TEST_F(StartUp, Exit105CarrierLostThenShutDownAsksNothingOfTheDriver) {
    Outcome o = run_door(on_line_file(false), [this] {
        line.drop_carrier(host.ms);
        door_delay(5);
    });
    EXPECT_EQ(o.code, 105);
    EXPECT_TRUE(o.shut_down);
    EXPECT_EQ(door.baud, 0);
    EXPECT_TRUE(ends_with(host.out, "\n\x04 Lost carrier...\n" + reset_tail));
    auto s = steps();
    auto dtr = std::find(s.begin(), s.end(), "int14 06");
    ASSERT_NE(dtr, s.end());
    EXPECT_EQ(std::find_if(dtr + 1, s.end(), [](const std::string& e) { return e.rfind("int14", 0) == 0; }),
              s.end());
}

TEST_F(StartUp, Exit105CarrierAbsentAtStartUp) {
    line.drop_carrier(0);
    Outcome o = run_door(on_line_file(false));
    EXPECT_EQ(o.code, 105);
    EXPECT_FALSE(o.shut_down);
    EXPECT_TRUE(ends_with(host.out, "\n\x04 Lost carrier...\n"));
}

// The door was ending normally; carrier goes while the shut-down drains, and
// the process ends from inside the handler with 105, its later steps undone.
TEST_F(StartUp, Exit105WhileShutDownDrainsWins) {
    Outcome o = run_door(on_line_file(false), [this] { line.drop_carrier(host.ms); });
    EXPECT_EQ(o.code, 105);
    EXPECT_TRUE(door_shutting_down);
    EXPECT_EQ(host.events.back(), "exit_now 105");
    EXPECT_TRUE(pc.dos.raw());
    EXPECT_FALSE(ends_with(host.out, reset_tail));
}

TEST_F(StartUp, Exit105HangUpStillDrainsAndMeetsTheLostCarrier) {
    Outcome o = run_door(on_line_file(false), [] { door_hangup(); });
    EXPECT_EQ(o.code, 105);
    EXPECT_TRUE(o.shut_down);
    EXPECT_TRUE(line.hung_up);
    auto s = steps();
    EXPECT_EQ(std::count(s.begin(), s.end(), "exit 105"), 1);
    EXPECT_EQ(s.back(), "exit_now 105");
}

// ---- The door program's contract -----------------------------------------

TEST_F(StartUp, DoorInitTwiceEndsWithAMessageAndTheShutDown) {
    const char* path = local_file();
    Outcome o = run_door(path, [path] { door_init(path); });
    EXPECT_EQ(o.code, EXIT_MISUSE);
    EXPECT_TRUE(o.shut_down);
    EXPECT_NE(host.out.find("door_init was called twice"), std::string::npos);
}

// No host_start(): no machine answers, and door_init says so instead of
// crashing.
TEST(DoorContract, DoorInitWithoutHostStartNamesTheMistake) {
    kittest::reset_kit();
    std::strcpy(door.program_name, "MY DOOR");
    EXPECT_EXIT(door_init(""), ::testing::ExitedWithCode(EXIT_MISUSE),
                "MY DOOR: door_init was called before host_start\\(\\)");
}

}  // namespace
