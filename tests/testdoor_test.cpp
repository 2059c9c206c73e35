// The test door end to end: the real binary, a socket pair as its caller
// line, and a drop file, driven as a caller would drive it.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "tests/door_process.h"

namespace {

using e2e::DoorProcess;
using e2e::TempDir;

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

        ASSERT_TRUE(door.expect("Press Enter to continue"));
        EXPECT_EQ(door.received, colour_screen(ansi));
        door.send("x\r");
        ASSERT_TRUE(door.expect(erase_prompt()));

        ASSERT_TRUE(door.expect("Press Enter to continue"));
        std::string details = door.received.substr(door.received.find("A few"));
        std::string birth = ansi ? "05-17-61" : "<unknown>";
        EXPECT_EQ(details,
                  "A few of the details available about the on-line caller....\r\n\n"
                  "CALLER:         Jane Doe\r\n"
                  "LOCATION:       Leeds, UK\r\n"
                  "DATE OF BIRTH:  " + birth + "\r\n"
                  "TELEPHONE:      0113 496 0000\r\n"
                  "CONNECT:        38400 bps\r\n"
                  "SECURITY:       50\r\n"
                  "UPLOADS:        11\r\n"
                  "DOWNLOADS:      22\r\n"
                  "\r\nPress Enter to continue");
        door.send("\r");

        ASSERT_TRUE(door.expect("Now we illustrate one of the Tandrel input functions\r\n\n\n"
                                "\r\nWhat is your name? "));
        door.send("john smith\r");
        ASSERT_TRUE(door.expect("John Smith\r\nYour name is \"John Smith\" is this correct? "));
        // Any other key is refused; Enter alone is no answer: the name is
        // asked for again.
        std::size_t asked = door.seen;
        door.send("x\r");
        ASSERT_TRUE(door.expect("What is your name? "));
        EXPECT_EQ(door.received.substr(asked), "\r\nWhat is your name? ");
        door.send("john\r");
        ASSERT_TRUE(door.expect("John\r\nYour name is \"John\" is this correct? "));
        door.send("n");
        ASSERT_TRUE(door.expect("N\r\nWhat is your name? "));
        door.send("jo\r");
        ASSERT_TRUE(door.expect("Jo\r\nYour name is \"Jo\" is this correct? "));
        door.send("y");
        std::string cls = ansi ? "\x1b[0m\x1b[2J" : "\x0c";
        EXPECT_EQ(door.read_to_end(),
                  "Y" + cls + "Thanks for using the Tandrel test program.\r\n\r\n");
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
    door.send("\xff\xfc\x18");  // WONT TERMINAL-TYPE: the bytes stay CP437
    ASSERT_TRUE(door.expect("Press Enter to continue"));
    EXPECT_EQ(door.received.substr(0, 9), "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x18");
    door.send(std::string("\xff\xfd\x01\r\0", 5));  // DO ECHO, then Enter
    ASSERT_TRUE(door.expect("CALLER:         Jane \xff\xff Doe\r\n"));
    door.send("\r\n");
    ASSERT_TRUE(door.expect("What is your name? "));
    door.send("ann\r\n");
    ASSERT_TRUE(door.expect("Your name is \"Ann\" is this correct? "));
    door.send("y");
    EXPECT_TRUE(door.expect("Thanks for using the Tandrel test program.\r\n\r\n"));
    EXPECT_EQ(door.wait(), 0);
}

// A telnet caller on an xterm-like terminal says so when asked: every
// clear homes the cursor, CP437 line drawing arrives as UTF-8, and its
// Backspace (DEL) erases.
TEST_F(TestDoorRun, AnXtermCallerOnTelnetGetsUtf8) {
    dir.write("DOOR.SYS", e2e::door_sys({{11, "\xDA\xC4\xBF Leeds"}}));
    DoorProcess door(dir.path(), {"DOOR.SYS"}, {"TANDREL_COM1=telnet:fd:3"});
    door.send(std::string("\xff\xfb\x18\xff\xfa\x18") + '\0' + "xterm-256color\xff\xf0");
    ASSERT_TRUE(door.expect("Press Enter to continue"));
    const std::string negotiation =
        "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x18\xff\xfa\x18\x01\xff\xf0";
    const std::string cls = "\x1b[0m\x1b[2J\x1b[H";
    const std::string first = negotiation + cls + "\x1b[0;1;37m" + cls + "FIRST AN ANSI COLOUR TEST";
    EXPECT_EQ(door.received.substr(0, first.size()), first);
    door.send("\r");
    ASSERT_TRUE(door.expect("LOCATION:       ┌─┐ Leeds\r\n"));
    door.send("\r");
    ASSERT_TRUE(door.expect("What is your name? "));
    door.send("annx\x7f\r");
    ASSERT_TRUE(door.expect("Annx\b \b\r\nYour name is \"Ann\" is this correct? "));
    door.send("y");
    EXPECT_TRUE(door.expect(cls + "Thanks for using the Tandrel test program.\r\n\r\n"));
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

// A BBS that sees its caller go sends SIGHUP: the door treats it as the
// carrier dropping, and its shut-down still runs.
// A BBS that hands the door its caller's socket by number in DOOR32.SYS:
// with TANDREL_COM1 unset the door talks on that descriptor, at the whole
// rate, and nothing reaches its standard output.
TEST_F(TestDoorRun, ADoor32CallerOnTheHandedSocket) {
    dir.write("door32.sys", "2\r\n3\r\n115200\r\nTest BBS\r\n7\r\nJane Doe\r\njd\r\n"
                            "50\r\n60\r\n1\r\n2\r\n");
    DoorProcess door(dir.path(), {"door32.sys"}, {"TANDREL_COM1"});  // unset
    ASSERT_TRUE(door.expect("Press Enter to continue"));
    EXPECT_EQ(door.received, colour_screen(true));
    door.send("\r");
    ASSERT_TRUE(door.expect("CONNECT:        115200 bps\r\nSECURITY:       50\r\n"));
    door.send("\r");
    ASSERT_TRUE(door.expect("What is your name? "));
    door.send("ann\ry");
    EXPECT_TRUE(door.expect("Thanks for using the Tandrel test program.\r\n\r\n"));
    EXPECT_EQ(door.wait(), 0);
}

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

}  // namespace
