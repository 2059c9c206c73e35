// Reading DOOR.SYS and DORINFOn.DEF into the session record.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "kit/door.h"
#include "kit/dropfile.h"
#include "tests/drop_fixture.h"

using namespace droptest;

namespace {

// What the full DOOR.SYS fixture holds, over a record of defaults.
DoorSession full_door_sys() {
    DoorSession d;
    d.com_port = 1;
    d.baud = 38400;
    d.data_bits = 8;
    set(d.caller_name, "Marta Kowalczyk");
    set(d.location, "Harbor Falls, OR");
    set(d.home_phone, "503-555-0142");
    set(d.data_phone, "503-555-0199");
    d.security = 50;
    d.time_end = kNow + 45 * 60;
    d.ansi = 1;
    d.page_len = 23;
    d.uploads = 14;
    d.downloads = 305;
    set(d.birth_date, "04/17/71");
    set(d.sysop_name, "Dale Ferrin");
    set(d.alias, "Wavecrest");
    set(d.first_name, "Marta");
    return d;
}

// What the door says before it ends with 101: what it looked for.
std::string nothing_at(const std::string& path) {
    return "\nTried the drop file named on the command line: " + path + "\nCouldn't open drop file";
}
std::string nothing_in_folder() {
    return "\nTried DOOR.SYS, DORINFO1.DEF, DOOR32.SYS, CHAIN.TXT, SFDOORS.DAT, CALLINFO.BBS, TRIBBS.SYS "
           "and BBSDEV.DRP, in any case, in " +
           fs::current_path().string() + "\nCouldn't open drop file";
}

// ---- DOOR.SYS ----------------------------------------------------------

TEST_F(DropFileTest, FullDoorSysWithCrLfOrLfGivesExactlyItsFields) {
    for (const char* name : {"door_full_crlf.sys", "door_full_lf.sys"}) {
        SCOPED_TRACE(name);
        door = DoorSession{};
        // A DORINFO1.DEF beside it would change the record if it were read.
        put_fixture("DORINFO1.DEF", "dorinfo_join.def");
        EXPECT_EQ(read_door_sys(fixture(name).c_str()), 1);
        expect_record(full_door_sys());
        door = DoorSession{};
        EXPECT_EQ(load(fixture(name)), -1);
        expect_record(full_door_sys());
    }
}

TEST_F(DropFileTest, DefaultNameIsDoorSysInTheCurrentDirectory) {
    put_fixture("DOOR.SYS", "door_full_crlf.sys");
    EXPECT_EQ(load(""), -1);
    expect_record(full_door_sys());
}

TEST_F(DropFileTest, LowerCaseDefaultNamesAreTriedWhenTheUpperCaseOnesAreMissing) {
    put_fixture("door.sys", "door_full_lf.sys");
    EXPECT_EQ(load(""), -1);
    expect_record(full_door_sys());

    // The upper-case name comes first when both are there.
    std::vector<std::string> lines = fixture_lines("door_full_crlf.sys");
    lines[9] = "Upper Case";
    put("DOOR.SYS", join_lines(lines));
    door = DoorSession{};
    EXPECT_EQ(read_door_sys(""), 1);
    EXPECT_STREQ(door.caller_name, "Upper Case");
}

TEST_F(DropFileTest, NamedPathsAreOpenedAsGivenWithoutCaseFolding) {
    put_fixture("door.sys", "door_full_crlf.sys");
    EXPECT_EQ(load("DOOR.SYS"), EXIT_NO_DROP_FILE);
    expect_record(DoorSession{});
}

struct LineCase {
    int line;  // 1-based line of the full fixture to replace
    const char* text;
    void (*check)();
};

TEST_F(DropFileTest, DoorSysPortRateGraphicsAndMinutesRules) {
    const LineCase cases[] = {
        {1, "COM0:", [] { EXPECT_EQ(door.com_port, 0); }},
        {1, "COM1", [] { EXPECT_EQ(door.com_port, 0); }},
        {1, "COM2", [] { EXPECT_EQ(door.com_port, 1); }},
        {1, "COM8:", [] { EXPECT_EQ(door.com_port, 7); }},
        {1, "COM", [] { EXPECT_EQ(door.com_port, 0); }},
        {1, "", [] { EXPECT_EQ(door.com_port, 0); }},
        {1, "COMX", [] { EXPECT_EQ(door.com_port, 0); }},
        {2, "0", [] { EXPECT_EQ(door.baud, 0); }},
        {2, "57600", [] { EXPECT_EQ(door.baud, 57600); }},
        {2, "115200", [] { EXPECT_EQ(door.baud, 115200u); }},  // kept whole
        {2, "65536", [] { EXPECT_EQ(door.baud, 65536u); }},    // not 0: still on line
        {2, "  +2400 BPS", [] { EXPECT_EQ(door.baud, 2400); }},
        {2, "fast", [] { EXPECT_EQ(door.baud, 0); }},
        {15, "-3", [] { EXPECT_EQ(door.security, -3); }},
        {19, "0", [] { EXPECT_EQ(door.time_end, kNow); }},
        {19, "-5", [] { EXPECT_EQ(door.time_end, kNow - 300); }},
        {19, "none", [] { EXPECT_EQ(door.time_end, kNow); }},
        {19, "99999999999", [] { EXPECT_EQ(door.time_end, kNow + 60 * std::time_t{INT32_MAX}); }},
        {20, "GR", [] { EXPECT_EQ(door.ansi, 1); }},
        {20, "GRAPHICS", [] { EXPECT_EQ(door.ansi, 1); }},
        {20, "NG", [] { EXPECT_EQ(door.ansi, 0); }},
        {20, "gr", [] { EXPECT_EQ(door.ansi, 0); }},
        {20, " GR", [] { EXPECT_EQ(door.ansi, 0); }},
        {20, "G", [] { EXPECT_EQ(door.ansi, 0); }},
        {21, "300", [] { EXPECT_EQ(door.page_len, 300 & 0xFF); }},  // the low 8 bits
        {28, "-1", [] { EXPECT_EQ(door.uploads, -1); }},
        {29, "2147483647", [] { EXPECT_EQ(door.downloads, 2147483647); }},
    };
    std::vector<std::string> base = fixture_lines("door_full_crlf.sys");
    for (const LineCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line << ": \"" << c.text << '"');
        std::vector<std::string> lines = base;
        lines[c.line - 1] = c.text;
        door = DoorSession{};
        ASSERT_EQ(read_door_sys(put("DOOR.SYS", join_lines(lines)).c_str()), 1);
        c.check();
    }
}

TEST_F(DropFileTest, GraphicsLineOtherThanGrLeavesAnsiAsItWas) {
    std::vector<std::string> lines = fixture_lines("door_full_crlf.sys");
    lines[19] = "NG";
    door.ansi = 1;
    ASSERT_EQ(read_door_sys(put("DOOR.SYS", join_lines(lines)).c_str()), 1);
    EXPECT_EQ(door.ansi, 1);
}

TEST_F(DropFileTest, FirstNameRule) {
    struct Case {
        const char* name;
        const char* first;
    } cases[] = {
        {"Cher", "Cher"},
        {"Mary Ann Evans", "Mary"},
        {" Leading Blank", ""},
        {"", ""},
        {"Averyveryverylongfirstnamethatgoesonandon Smith", "Averyveryverylongfirstnametha"},
    };
    std::vector<std::string> base = fixture_lines("door_full_crlf.sys");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines = base;
        lines[9] = c.name;
        door = DoorSession{};
        ASSERT_EQ(read_door_sys(put("DOOR.SYS", join_lines(lines)).c_str()), 1);
        EXPECT_STREQ(door.caller_name, c.name);
        EXPECT_STREQ(door.first_name, c.first);
    }
}

// A line feed counts as a character of its line, and a CR LF pair counts as
// one: 79 characters and the line end fit a line, 80 do not.
TEST_F(DropFileTest, LongLinesSplitAtTheirLimitAndMoveTheRestDown) {
    std::vector<std::string> base = fixture_lines("door_full_crlf.sys");
    for (const char* eol : {"\r\n", "\n"}) {
        SCOPED_TRACE(eol[0] == '\r' ? "CR LF" : "LF");
        std::vector<std::string> lines = base;
        lines[9] = std::string(79, 'n');
        door = DoorSession{};
        ASSERT_EQ(read_door_sys(put("DOOR.SYS", join_lines(lines, eol)).c_str()), 1);
        EXPECT_STREQ(door.location, "Harbor Falls, OR");

        lines[9] = std::string(80, 'n');  // its line end becomes line 11
        door = DoorSession{};
        ASSERT_EQ(read_door_sys(put("DOOR.SYS", join_lines(lines, eol)).c_str()), 1);
        EXPECT_STREQ(door.caller_name, std::string(59, 'n').c_str());
        EXPECT_STREQ(door.location, "");
        EXPECT_STREQ(door.home_phone, "Harbor Falls, OR");
        EXPECT_EQ(door.security, 0);  // line 15 now holds the empty password line
        EXPECT_STREQ(door.alias, "Dale Ferrin");

        // The first line alone may hold 178 characters with its line end.
        lines = base;
        lines[0] = "COM2" + std::string(173, ' ');
        door = DoorSession{};
        ASSERT_EQ(read_door_sys(put("DOOR.SYS", join_lines(lines, eol)).c_str()), 1);
        EXPECT_EQ(door.com_port, 1);
        EXPECT_EQ(door.baud, 38400);

        lines[0] += ' ';  // 178 characters: the line end becomes line 2
        door = DoorSession{};
        ASSERT_EQ(read_door_sys(put("DOOR.SYS", join_lines(lines, eol)).c_str()), 1);
        EXPECT_EQ(door.com_port, 1);
        EXPECT_EQ(door.baud, 0);
        EXPECT_EQ(door.data_bits, 38400);
    }
}

TEST_F(DropFileTest, CtrlZEndsTheFile) {
    std::string bytes = read_bytes(fixture("door_full_crlf.sys"));
    std::vector<std::string> lines = fixture_lines("door_full_crlf.sys");
    lines.resize(20);
    put("DOOR.SYS", join_lines(lines) + "\x1A" + bytes);
    EXPECT_EQ(read_door_sys(""), 0);
    EXPECT_EQ(door.ansi, 1);  // line 20 was read
    EXPECT_EQ(door.page_len, 24);
    EXPECT_STREQ(door.first_name, "");
}

TEST_F(DropFileTest, LoneCarriageReturnsStayInTheLine) {
    std::vector<std::string> lines = fixture_lines("door_full_crlf.sys");
    lines[9] = "Marta\rKowalczyk\r";
    put("DOOR.SYS", join_lines(lines, "\n"));
    ASSERT_EQ(read_door_sys(""), 1);
    EXPECT_STREQ(door.caller_name, "Marta\rKowalczyk");
    EXPECT_STREQ(door.location, "Harbor Falls, OR");
}

TEST_F(DropFileTest, ThirtyFiveLineDoorSysWithoutPathFallsBackAndEnds) {
    put_fixture("DOOR.SYS", "door_35.sys");
    EXPECT_EQ(read_door_sys(""), 0);
    DoorSession want = full_door_sys();
    set(want.alias, "");
    set(want.first_name, "");
    expect_record(want);

    // Given up on, that reading is undone before the door ends.
    door = DoorSession{};
    EXPECT_EQ(load(""), EXIT_NO_DROP_FILE);
    EXPECT_EQ(m.host.out, nothing_in_folder());
    expect_record(DoorSession{});
}

TEST_F(DropFileTest, ThirtyFiveLineDoorSysWithoutPathThenReadsDorinfo) {
    put_fixture("DOOR.SYS", "door_35.sys");
    put_fixture("DORINFO1.DEF", "dorinfo_nolast.def");
    EXPECT_EQ(load(""), -1);
    EXPECT_STREQ(door.sysop_name, "ZED ");
    EXPECT_STREQ(door.caller_name, "CHER ");
    EXPECT_STREQ(door.first_name, "CHER");
    EXPECT_STREQ(door.birth_date, "");  // nothing of the abandoned DOOR.SYS
    EXPECT_STREQ(door.location, "");
    EXPECT_EQ(door.page_len, 24);
}

TEST_F(DropFileTest, ThirtyFiveLineDoorSysNamedIsReadAgainAsDorinfo) {
    EXPECT_EQ(load(fixture("door_35.sys")), -1);
    DoorSession want;  // only the DORINFOn.DEF reading of the file counts
    set(want.bbs_name, "COM2:");
    set(want.sysop_name, "38400 8");
    want.com_port = 0;  // "1" is too short for a port
    want.baud = 0;      // "Y"
    set(want.caller_name, "Y Y");
    set(want.first_name, "Y");
    want.security = 0;  // "Harbor Falls, OR"
    want.time_end = kNow + 503 * 60;  // "503-555-0142"
    expect_record(want);
}

// ---- DORINFOn.DEF ------------------------------------------------------

TEST_F(DropFileTest, DorinfoNamedOnTheCommandLineIsFirstReadAsDoorSys) {
    EXPECT_EQ(load(fixture("dorinfo_13.def")), -1);
    DoorSession want;
    set(want.bbs_name, "Harbor Lights BBS");
    set(want.sysop_name, "DALE FERRIN");
    want.com_port = 1;
    want.baud = 19200;
    want.data_bits = 8;
    set(want.caller_name, "MARTA KOWALCZYK");
    set(want.first_name, "MARTA");
    want.ansi = 1;
    want.security = 50;
    want.time_end = kNow + 45 * 60;
    // The abandoned DOOR.SYS reading of lines 11 to 13 (the security and
    // minutes lines) leaves no location or telephone behind.
    expect_record(want);
}

// A DOOR.SYS reading that gave up part-way restores the start values, not
// the defaults: what start-up put in the record stays.
TEST_F(DropFileTest, FallbackRestoresWhatStartUpSet) {
    door.time_end = kNow + 1800;
    set(door.location, "set by start-up");
    std::vector<std::string> lines = fixture_lines("dorinfo_13.def");
    lines.resize(11);  // no minutes line
    EXPECT_EQ(load(put("DORINFO1.DEF", join_lines(lines))), -1);
    EXPECT_EQ(door.time_end, kNow + 1800);
    EXPECT_STREQ(door.location, "set by start-up");
    EXPECT_STREQ(door.caller_name, "MARTA KOWALCZYK");
}

TEST_F(DropFileTest, DorinfoByNodeNumberWhenThereIsNoDoorSys) {
    put_fixture("DORINFO2.DEF", "dorinfo_13.def");
    put_fixture("DORINFO1.DEF", "dorinfo_join.def");
    door.node = 2;
    EXPECT_EQ(load(""), -1);
    EXPECT_STREQ(door.caller_name, "MARTA KOWALCZYK");
    EXPECT_STREQ(door.location, "");  // this layout has none

    fs::remove("DORINFO2.DEF");
    put_fixture("dorinfo2.def", "dorinfo_nolast.def");
    door = DoorSession{};
    door.node = 2;
    EXPECT_EQ(load(""), -1);
    EXPECT_STREQ(door.caller_name, "CHER ");
}

TEST_F(DropFileTest, JoinRuleAtItsLimits) {
    put_fixture("DORINFO1.DEF", "dorinfo_join.def");
    EXPECT_EQ(load(""), -1);
    DoorSession want;
    set(want.bbs_name, "Long Names BBS");
    set(want.sysop_name, "Maximilian Abcdefghijklmnopqrstuvwx");  // 35
    want.baud = 2400;
    want.data_bits = 7;
    set(want.caller_name, "Evangeline Zyxwvutsrqponmlkjihgfedcba");  // 37
    set(want.first_name, "Evangeline");
    want.security = 20;
    want.time_end = kNow + 30 * 60;
    expect_record(want);

    put_fixture("DORINFO1.DEF", "dorinfo_join35.def");
    door = DoorSession{};
    EXPECT_EQ(load(""), -1);
    EXPECT_STREQ(door.sysop_name, (std::string(34, 'S') + "f").c_str());
    EXPECT_STREQ(door.caller_name, (std::string(34, 'C') + "fL").c_str());
    EXPECT_EQ(door.ansi, 1);  // "2"

    put_fixture("DORINFO1.DEF", "dorinfo_nolast.def");
    door = DoorSession{};
    EXPECT_EQ(load(""), -1);
    EXPECT_STREQ(door.sysop_name, "ZED ");
    EXPECT_STREQ(door.caller_name, "CHER ");
    EXPECT_STREQ(door.first_name, "CHER");
    EXPECT_EQ(door.ansi, 0);  // "0"
}

TEST_F(DropFileTest, DorinfoDataBitsComeFromFourPlacesBeforeTheEnd) {
    struct Case {
        const char* line5;
        const char* eol;
        std::uint16_t baud, data_bits;
    } cases[] = {
        {"38400 BAUD,N,8,1", "\r\n", 38400, 8},
        {"38400 BAUD,N,8,1", "\n", 38400, 8},
        {"2400,E,7,1", "\r\n", 2400, 7},
        {"0", "\r\n", 0, 99},  // too short: data_bits stays
        {"123", "\n", 123, 1},
        {"9600,N,8,1 ", "\n", 9600, static_cast<std::uint16_t>(',' - '0')},
    };
    std::vector<std::string> base = fixture_lines("dorinfo_13.def");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line5);
        std::vector<std::string> lines = base;
        lines[4] = c.line5;
        put("DORINFO1.DEF", join_lines(lines, c.eol));
        door = DoorSession{};
        door.data_bits = 99;
        EXPECT_EQ(load(""), -1);
        EXPECT_EQ(door.baud, c.baud);
        EXPECT_EQ(door.data_bits, c.data_bits);
    }
}

TEST_F(DropFileTest, DorinfoEndingEarlyKeepsTheRestAndGivesUnknown) {
    std::vector<std::string> lines = fixture_lines("dorinfo_13.def");
    lines.resize(6);
    put("DORINFO1.DEF", join_lines(lines));
    EXPECT_EQ(load(""), -1);
    EXPECT_STREQ(door.caller_name, "Unknown Caller");
    EXPECT_STREQ(door.first_name, "Unknown");
    EXPECT_EQ(door.baud, 19200);
    EXPECT_EQ(door.time_end, 0);
}

TEST_F(DropFileTest, EmptyFiles) {
    // An empty DOOR.SYS and no DORINFO1.DEF: the door ends.
    put_fixture("DOOR.SYS", "empty.sys");
    EXPECT_EQ(load(""), EXIT_NO_DROP_FILE);
    expect_record(DoorSession{});

    // An empty DORINFO1.DEF sets nothing but the first name.
    put_fixture("DORINFO1.DEF", "empty.sys");
    EXPECT_EQ(load(""), -1);
    DoorSession want;
    set(want.first_name, "Unknown");
    expect_record(want);

    // The same for an empty file named on the command line.
    door = DoorSession{};
    EXPECT_EQ(load(fixture("empty.sys")), -1);
    expect_record(want);
}

// ---- DOOR32.SYS --------------------------------------------------------

// What the DOOR32.SYS fixture (as a Linux BBS writes it for a telnet caller
// on its standard input and output) holds, over a record of defaults.
DoorSession enigma_door32() {
    DoorSession d;
    d.baud = 115200;
    d.comm_handle = -1;
    set(d.caller_name, "Marta Kowalczyk");
    set(d.first_name, "Marta");
    set(d.alias, "marta");
    d.security = 30;
    d.time_end = kNow + 546 * 60;
    d.ansi = 1;
    d.node = 1;
    return d;
}

TEST_F(DropFileTest, Door32SysByNameInAnyCaseGivesExactlyItsFields) {
    for (const char* name : {"DOOR32.SYS", "door32.sys", "Door32.Sys"}) {
        SCOPED_TRACE(name);
        door = DoorSession{};
        put_fixture("DORINFO1.DEF", "dorinfo_join.def");  // never read
        EXPECT_EQ(load(put_fixture(name, "door32_enigma.sys")), -1);
        expect_record(enigma_door32());
        fs::remove(name);
    }
}

TEST_F(DropFileTest, Door32SysCommTypeHandleRateAndEmulation) {
    struct Case {
        const char *comm, *handle, *rate, *emulation;
        std::int32_t want_handle;
        std::uint32_t want_baud;
        std::uint8_t want_ansi;
    } cases[] = {
        {"0", "0", "0", "1", -1, 0, 1},          // local: no handle, no rate
        {"0", "-1", "38400", "1", -1, 38400, 1},  // a caller on standard I/O
        {"0", "5", "115200", "1", -1, 115200, 1},  // the same: the handle is not ours
        {"2", "7", "0", "1", 7, 38400, 1},        // a socket without a rate is a caller
        {"1", "4", "0", "1", -1, 38400, 1},       // so is a serial port
        {"1", "4", "38400", "0", -1, 38400, 0},  // serial: the handle is not ours
        {"2", "7", "115200", "1", 7, 115200, 1},
        {"2", "-1", "115200", "1", -1, 115200, 1},  // no handle: the port's line
        {"2", "7", "57600", "2", 7, 57600, 1},  // Avatar
        {"2", "7", "57600", "4", 7, 57600, 1},  // richer than ANSI
    };
    std::vector<std::string> base = fixture_lines("door32_enigma.sys");
    for (const char* eol : {"\r\n", "\n"})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "comm " << c.comm << " handle " << c.handle
                                            << " emulation " << c.emulation
                                            << (eol[0] == '\r' ? " CR LF" : " LF"));
            std::vector<std::string> lines = base;
            lines[0] = c.comm;
            lines[1] = c.handle;
            lines[2] = c.rate;
            lines[9] = c.emulation;
            door = DoorSession{};
            EXPECT_EQ(load(put("DOOR32.SYS", join_lines(lines, eol))), -1);
            EXPECT_EQ(door.comm_handle, c.want_handle);
            EXPECT_EQ(door.baud, c.want_baud);
            EXPECT_EQ(door.ansi, c.want_ansi);
            EXPECT_STREQ(door.caller_name, "Marta Kowalczyk");
            EXPECT_EQ(door.time_end, kNow + 546 * 60);
        }
}

TEST_F(DropFileTest, Door32SysGivesTheNode) {
    std::vector<std::string> lines = fixture_lines("door32_enigma.sys");
    lines[10] = "3";
    EXPECT_EQ(load(put("DOOR32.SYS", join_lines(lines))), -1);
    EXPECT_EQ(door.node, 3);
}

// Read as DOOR.SYS, this file once gave "marta 30 of 1 at 2".
TEST_F(DropFileTest, Door32SysIsTheLastDefaultName) {
    put_fixture("door32.sys", "door32_enigma.sys");
    EXPECT_EQ(load(""), -1);
    expect_record(enigma_door32());

    // DOOR.SYS and DORINFOn.DEF come first when they are there.
    put_fixture("DORINFO1.DEF", "dorinfo_13.def");
    door = DoorSession{};
    EXPECT_EQ(load(""), -1);
    EXPECT_STREQ(door.caller_name, "MARTA KOWALCZYK");
    EXPECT_EQ(door.baud, 19200u);
}

TEST_F(DropFileTest, Door32SysNamedButMissingOrShort) {
    EXPECT_EQ(load("no/such/door32.sys"), EXIT_NO_DROP_FILE);
    EXPECT_EQ(m.host.out, nothing_at("no/such/door32.sys"));
    expect_record(DoorSession{});

    // A file that ends early keeps what it gave, as DORINFOn.DEF does.
    std::vector<std::string> lines = fixture_lines("door32_enigma.sys");
    lines.resize(6);
    door = DoorSession{};
    EXPECT_EQ(load(put("DOOR32.SYS", join_lines(lines))), -1);
    EXPECT_EQ(door.baud, 115200u);
    EXPECT_STREQ(door.first_name, "Marta");
    EXPECT_EQ(door.security, 5);
    EXPECT_EQ(door.ansi, 0);
}

// ---- The node ----------------------------------------------------------

class NodeSettingTest : public DropFileTest {
protected:
    void TearDown() override {
        unsetenv("TANDREL_NODE");
        DropFileTest::TearDown();
    }
};

TEST_F(NodeSettingTest, TandrelNodeNamesTheDorinfoFile) {
    put_fixture("DORINFO1.DEF", "dorinfo_join.def");
    put_fixture("DORINFO2.DEF", "dorinfo_13.def");
    setenv("TANDREL_NODE", "2", 1);
    EXPECT_EQ(load(""), -1);
    EXPECT_EQ(door.node, 2);
    EXPECT_STREQ(door.caller_name, "MARTA KOWALCZYK");

    // Without it, node 2 still needs DORINFO2.DEF: DORINFO1.DEF is another caller's.
    unsetenv("TANDREL_NODE");
    fs::remove("DORINFO1.DEF");
    door = DoorSession{};
    EXPECT_EQ(load(""), EXIT_NO_DROP_FILE);
}

TEST_F(NodeSettingTest, ValuesThatAreNotANodeAreReportedAndUnused) {
    put_fixture("DORINFO1.DEF", "dorinfo_13.def");
    for (const char* value : {"0", "256", "two", "2x", "-2", " 2"}) {
        SCOPED_TRACE(value);
        setenv("TANDREL_NODE", value, 1);
        door = DoorSession{};
        m.host.out.clear();
        EXPECT_EQ(load(""), -1);
        EXPECT_EQ(door.node, 1);
        EXPECT_NE(m.host.out.find("TANDREL_NODE"), std::string::npos) << m.host.out;
        EXPECT_STREQ(door.caller_name, "MARTA KOWALCZYK");
    }
}

// ---- No file -----------------------------------------------------------

TEST_F(DropFileTest, NoFileAtAllEndsWith101AndChangesNothing) {
    EXPECT_EQ(read_door_sys(""), 0);
    EXPECT_EQ(load(""), EXIT_NO_DROP_FILE);
    EXPECT_EQ(m.host.out, nothing_in_folder());
    expect_record(DoorSession{});

    m.host.out.clear();
    EXPECT_EQ(load("no/such/DOOR.SYS"), EXIT_NO_DROP_FILE);
    EXPECT_EQ(m.host.out, nothing_at("no/such/DOOR.SYS"));
    expect_record(DoorSession{});
}

TEST_F(DropFileTest, PathLimitIsTheWorkBuffer) {
    put_fixture("DOOR.SYS", "door_full_crlf.sys");
    std::string path;
    for (int i = 0; i < 85; ++i)
        path += "./";
    path += "/DOOR.SYS";  // 179 characters
    ASSERT_EQ(path.size(), 179u);
    EXPECT_EQ(load(path), -1);
    expect_record(full_door_sys());

    path = "";
    for (int i = 0; i < 86; ++i)
        path += "./";
    path += "DOOR.SYS";  // 180 characters, naming the same file
    door = DoorSession{};
    EXPECT_EQ(load(path), EXIT_NO_DROP_FILE);  // never opened as a cut name
    expect_record(DoorSession{});
}

// ---- Bad input ---------------------------------------------------------

TEST_F(DropFileTest, DirectoryIsNotADropFile) {
    fs::create_directory("DOOR.SYS");
    EXPECT_EQ(read_door_sys(""), 0);
    EXPECT_EQ(read_door_sys(dir_.c_str()), 0);
    EXPECT_EQ(load(dir_.string()), EXIT_NO_DROP_FILE);
    EXPECT_EQ(load(""), EXIT_NO_DROP_FILE);
    expect_record(DoorSession{});
}

// A FIFO would hold the door in its open for ever when nobody writes to it;
// it is refused, and said to be, once for each name.
TEST_F(DropFileTest, FifoOrDirectoryIsRefusedWithAMessage) {
    ASSERT_EQ(mkfifo("DOOR.SYS", 0600), 0);
    fs::create_directory("DORINFO1.DEF");
    EXPECT_EQ(load(""), EXIT_NO_DROP_FILE);
    EXPECT_EQ(m.host.out,
              "\nDrop file DOOR.SYS is not a regular file"
              "\nDrop file DORINFO1.DEF is not a regular file" +
                  nothing_in_folder());
    m.host.out.clear();
    EXPECT_EQ(load((dir_ / "DOOR.SYS").string()), EXIT_NO_DROP_FILE);
    EXPECT_EQ(m.host.out, "\nDrop file " + (dir_ / "DOOR.SYS").string() + " is not a regular file" +
                              nothing_at((dir_ / "DOOR.SYS").string()));
    expect_record(DoorSession{});
}

TEST_F(DropFileTest, LinesOfSeveralKilobytesAreSplitAndCutToTheirFields) {
    std::vector<std::string> lines = fixture_lines("door_full_crlf.sys");
    lines[9] = std::string(5000, 'N');
    ASSERT_EQ(read_door_sys(put("DOOR.SYS", join_lines(lines)).c_str()), 1);
    DoorSession want = full_door_sys();
    set(want.caller_name, std::string(59, 'N'));
    set(want.location, std::string(59, 'N'));
    set(want.home_phone, std::string(19, 'N'));
    set(want.data_phone, std::string(19, 'N'));
    set(want.birth_date, std::string(9, 'N'));
    set(want.sysop_name, std::string(59, 'N'));
    set(want.alias, std::string(60, 'N'));
    set(want.first_name, std::string(29, 'N'));
    want.security = 0;
    want.time_end = kNow;
    want.ansi = 0;
    want.page_len = 0;
    want.uploads = 0;
    want.downloads = 0;
    expect_record(want);

    // In DORINFO1.DEF the caller's name fills lines 7 to 12: 35 characters
    // of the first and one of the "last", joined without a blank.
    std::vector<std::string> info = fixture_lines("dorinfo_13.def");
    info[6] = std::string(5000, 'A');
    door = DoorSession{};
    fs::remove("DOOR.SYS");
    put("DORINFO1.DEF", join_lines(info));
    EXPECT_EQ(load(""), -1);
    EXPECT_STREQ(door.caller_name, std::string(36, 'A').c_str());
    EXPECT_STREQ(door.first_name, std::string(29, 'A').c_str());
    EXPECT_EQ(door.baud, 19200);
    EXPECT_EQ(door.ansi, 0);
    EXPECT_EQ(door.security, 0);
    EXPECT_EQ(door.time_end, kNow);
}

TEST_F(DropFileTest, NulBytesEndATextButNotItsLine) {
    std::vector<std::string> lines = fixture_lines("door_full_crlf.sys");
    lines[9] = std::string("Mar\0ta Kowalczyk", 16);
    lines[14] = std::string("\0" "50", 3);
    ASSERT_EQ(read_door_sys(put("DOOR.SYS", join_lines(lines)).c_str()), 1);
    EXPECT_STREQ(door.caller_name, "Mar");
    EXPECT_STREQ(door.first_name, "Mar");
    EXPECT_EQ(door.security, 0);
    EXPECT_STREQ(door.location, "Harbor Falls, OR");
    EXPECT_STREQ(door.alias, "Wavecrest");

    // Without line feeds, 3000 NUL bytes are 36 lines of empty texts.
    put("DOOR.SYS", std::string(3000, '\0'));
    door = DoorSession{};
    EXPECT_EQ(load(""), -1);
    DoorSession want;
    set(want.caller_name, "");
    want.security = 0;
    want.time_end = kNow;
    want.page_len = 0;
    expect_record(want);
}

// Every text field still ends within its field, whatever the bytes were.
void expect_fields_terminated() {
#define TERMINATED(f) EXPECT_LT(strnlen(door.f, sizeof door.f), sizeof door.f) << #f
    TERMINATED(caller_name); TERMINATED(first_name); TERMINATED(alias); TERMINATED(location);
    TERMINATED(home_phone); TERMINATED(data_phone); TERMINATED(birth_date);
    TERMINATED(bbs_name); TERMINATED(sysop_name);
#undef TERMINATED
}

TEST_F(DropFileTest, BinaryJunkGivesADefinedRecord) {
    // The same pseudo-random bytes every run; the second set has no Ctrl-Z
    // and no line feeds, so every line is cut at its limit.
    std::uint32_t seed = 12345;
    std::string junk, dense;
    while (dense.size() < 8192) {
        seed = seed * 1103515245u + 12345u;
        char c = static_cast<char>(seed >> 16);
        if (junk.size() < 8192)
            junk += c;
        if (c != '\x1A' && c != '\n' && c != '\r')
            dense += c;
    }
    for (const std::string& bytes : {junk, dense}) {
        put("DOOR.SYS", bytes);
        put("DORINFO1.DEF", bytes);
        door = DoorSession{};
        EXPECT_EQ(load(""), -1);
        expect_fields_terminated();
        DoorSession first = door;
        door = DoorSession{};
        EXPECT_EQ(load(""), -1);
        EXPECT_STREQ(first.caller_name, door.caller_name);
        EXPECT_LE(door.ansi, 1);
    }
    // The dense junk fills all 36 lines, so DOOR.SYS alone gives the record.
    EXPECT_EQ(read_door_sys(""), 1);
}

// ---- Each BBS's files ---------------------------------------------------

// A caller record as the writers' fixtures give it, over a record of
// defaults: the name, the first name and what every layout has.
DoorSession marta(const char* name = "Marta Kowalczyk", const char* first = "Marta") {
    DoorSession d;
    set(d.caller_name, name);
    set(d.first_name, first);
    d.security = 50;
    d.ansi = 1;
    return d;
}

// WWIV's CHAIN.TXT fixture.
DoorSession wwiv_chain() {
    DoorSession d = marta();
    set(d.alias, "WAVECREST");
    d.caller_cols = 80;
    d.caller_rows = 25;
    d.page_len = 25;
    d.time_end = kNow + 2700;
    d.baud = 38400;
    set(d.bbs_name, "Harbor Lights BBS");
    set(d.sysop_name, "Dale Ferrin");
    return d;
}

struct WriterCase {
    const char* writer;   // who writes it, and how it was checked
    const char* fixture;  // under tests/data
    const char* name;     // as that BBS names it in the folder
    DropLayout layout;
    std::uint16_t quirks;
    DoorSession (*want)();
};

const WriterCase kWriters[] = {
    {"WWIV CHAIN.TXT", "chain_wwiv.txt", "chain.txt", DROP_CHAIN_TXT, 0, wwiv_chain},
    {"Synchronet CHAIN.TXT", "chain_synchronet.txt", "CHAIN.TXT", DROP_CHAIN_TXT, 0, [] {
         DoorSession d = marta("MARTA KOWALCZYK", "MARTA");
         set(d.alias, "WAVECREST");
         d.caller_cols = 132;
         d.caller_rows = 43;
         d.page_len = 43;
         d.time_end = kNow + 3599;
         d.baud = 38400;
         set(d.bbs_name, "Harbor Lights BBS");
         set(d.sysop_name, "Dale Ferrin");
         return d;
     }},
    {"IcyBoard CHAIN.TXT, a caller at the console", "chain_icyboard.txt", "CHAIN.TXT", DROP_CHAIN_TXT, 0, [] {
         DoorSession d = marta();
         set(d.alias, "Wavecrest");
         d.caller_cols = 80;
         d.caller_rows = 24;
         d.page_len = 24;
         d.time_end = kNow + 1800;
         set(d.bbs_name, "Harbor Lights BBS");
         set(d.sysop_name, "Dale Ferrin");
         return d;
     }},
    {"Maximus Chain.Txt is found in mixed case", "chain_wwiv.txt", "Chain.Txt", DROP_CHAIN_TXT,
     QUIRK_MIXED_CASE_NAME, wwiv_chain},
    {"ENiGMA BBSDEV.DRP, stdio, no time limit", "bbsdev_enigma.drp", "BBSDEV.DRP", DROP_BBSDEV, 0, [] {
         DoorSession d = marta("wavecrest", "wavecrest");
         set(d.alias, "wavecrest");
         d.security = 30;
         d.caller_cols = 132;
         d.caller_rows = 43;
         d.page_len = 43;
         d.time_end = kNow + 546 * 60;
         set(d.caller_charset, "IBM437");
         d.baud = 38400;
         set(d.bbs_name, "Harbor Lights BBS");
         set(d.sysop_name, "dale");
         d.node = 3;
         return d;
     }},
    {"ANetBBS BBSDEV.DRP, a sysop", "bbsdev_anetbbs.drp", "BBSDEV.DRP", DROP_BBSDEV, 0, [] {
         DoorSession d = marta("Wavecrest", "Wavecrest");
         set(d.alias, "Wavecrest");
         d.security = 255;
         d.caller_cols = 80;
         d.caller_rows = 24;
         d.page_len = 24;
         d.time_end = kNow + 546 * 60;
         set(d.caller_charset, "IBM437");
         d.baud = 38400;
         set(d.bbs_name, "A-Net Online");
         set(d.sysop_name, "Sysop");
         return d;
     }},
    {"BBSDEV.DRP with the caller's socket and a logoff time", "bbsdev_socket.drp", "bbsdev.drp", DROP_BBSDEV, 0, [] {
         DoorSession d = marta("Wavecrest", "Wavecrest");
         set(d.alias, "Wavecrest");
         d.security = 90;
         d.caller_cols = 100;
         d.caller_rows = 30;
         d.page_len = 30;
         d.time_end = kNow + 5400;
         set(d.caller_charset, "UTF-8");
         d.baud = 38400;
         d.comm_handle = 5;
         set(d.bbs_name, "Harbor Lights BBS");
         set(d.sysop_name, "Dale");
         d.node = 4;
         return d;
     }},
    {"Synchronet SFDOORS.DAT", "sfdoors_synchronet.dat", "SFDOORS.DAT", DROP_SFDOORS, 0, [] {
         DoorSession d = marta();
         d.baud = 38400;
         d.time_end = kNow + 45 * 60;
         d.uploads = 14;
         d.downloads = 305;
         d.node = 2;
         set(d.home_phone, "503-555-0142");
         set(d.location, "Harbor Falls, OR");
         return d;
     }},
    {"IcyBoard SFDOORS.DAT, a local caller", "sfdoors_icyboard.dat", "SFDOORS.DAT", DROP_SFDOORS, 0, [] {
         DoorSession d = marta();
         d.time_end = kNow + 29 * 60;
         d.uploads = 14;
         d.downloads = 305;
         set(d.home_phone, "503-555-0142");
         set(d.location, "Harbor Falls, OR");
         return d;
     }},
    {"Synchronet CALLINFO.BBS", "callinfo_synchronet.bbs", "CALLINFO.BBS", DROP_CALLINFO, 0, [] {
         DoorSession d = marta();
         set(d.location, "Harbor Falls, OR");
         d.time_end = kNow + 45 * 60;
         set(d.home_phone, "503-555-0142");
         d.page_len = 43;
         d.uploads = 14;
         d.downloads = 305;
         set(d.birth_date, "04/17/71");
         d.baud = 38400;
         d.node = 2;
         return d;
     }},
    {"WWIV CALLINFO.BBS: a bare port number, 31 lines", "callinfo_wwiv.bbs", "callinfo.bbs", DROP_CALLINFO, 0, [] {
         DoorSession d = marta();
         d.time_end = kNow + 45 * 60;
         set(d.home_phone, "503-555-0142");
         d.page_len = 25;
         d.uploads = 14;
         d.downloads = 305;
         d.com_port = 1;
         set(d.birth_date, "04/17/71");
         d.baud = 38400;
         return d;
     }},
    {"IcyBoard CALLINFO.BBS, a local caller", "callinfo_icyboard.bbs", "CALLINFO.BBS", DROP_CALLINFO, 0, [] {
         DoorSession d = marta();
         set(d.location, "Harbor Falls, OR");
         d.time_end = kNow + 29 * 60;
         set(d.home_phone, "503-555-0142");
         d.page_len = 24;
         d.uploads = 14;
         d.downloads = 305;
         set(d.birth_date, "04/17/71");
         return d;
     }},
    {"Synchronet TRIBBS.SYS", "tribbs_synchronet.sys", "TRIBBS.SYS", DROP_TRIBBS, 0, [] {
         DoorSession d = marta();
         d.time_end = kNow + 45 * 60;
         set(d.home_phone, "503-555-0142");
         set(d.location, "Harbor Falls, OR");
         set(d.birth_date, "04/17/71");
         d.node = 2;
         d.baud = 38400;
         set(d.bbs_name, "Harbor Lights BBS");
         set(d.sysop_name, "Dale Ferrin");
         set(d.alias, "Wavecrest");
         return d;
     }},
    {"IcyBoard TRIBBS.SYS without the birth date", "tribbs_icyboard.sys", "TRIBBS.SYS", DROP_TRIBBS,
     QUIRK_NO_BIRTH_DATE_LINE, [] {
         DoorSession d = marta();
         d.time_end = kNow + 29 * 60;
         set(d.home_phone, "503-555-0142");
         set(d.location, "Harbor Falls, OR");
         d.baud = 38400;
         set(d.bbs_name, "Harbor Lights BBS");
         set(d.sysop_name, "Dale Ferrin");
         set(d.alias, "Wavecrest");
         return d;
     }},
    {"WWIV door32.sys: seconds on line 9, a caller on standard I/O", "door32_wwiv.sys", "door32.sys", DROP_DOOR32,
     QUIRK_SECONDS_FOR_MINUTES, [] {
         DoorSession d = marta();
         set(d.alias, "WAVECREST");
         d.baud = 38400;
         d.time_end = kNow + 45 * 60;
         d.node = 2;
         return d;
     }},
    {"Synchronet DOOR32.SYS for a standard I/O door", "door32_synchronet.sys", "DOOR32.SYS", DROP_DOOR32, 0, [] {
         DoorSession d = marta();
         set(d.alias, "Wavecrest");
         d.baud = 38400;
         d.time_end = kNow + 45 * 60;
         d.node = 2;
         return d;
     }},
    {"Maximus door32.sys: ANSI as a word on line 10", "door32_maximus.sys", "door32.sys", DROP_DOOR32,
     QUIRK_EMULATION_AS_TEXT, [] {
         DoorSession d = marta();
         set(d.alias, "Marta Kowalczyk");
         d.comm_handle = 5;
         d.baud = 38400;
         d.time_end = kNow + 45 * 60;
         d.node = 2;
         return d;
     }},
    {"Mystic door32.sys: handle 1", "door32_mystic.sys", "door32.sys", DROP_DOOR32, 0, [] {
         DoorSession d = marta();
         set(d.alias, "Wavecrest");
         d.comm_handle = 1;
         d.baud = 38400;
         d.time_end = kNow + 45 * 60;
         d.node = 2;
         return d;
     }},
    {"Maximus Door.Sys is found in mixed case", "door_full_lf.sys", "Door.Sys", DROP_DOOR_SYS,
     QUIRK_MIXED_CASE_NAME, full_door_sys},
};

// Each file is found in the folder under the name its BBS gives it, and
// read the same when a path names it.
TEST_F(DropFileTest, EachWritersFileGivesItsCaller) {
    for (const WriterCase& c : kWriters) {
        SCOPED_TRACE(c.writer);
        fresh_folder();
        const std::string path = put_fixture(c.name, c.fixture);
        door = DoorSession{};
        ASSERT_EQ(load(""), -1) << m.host.out;
        expect_record(c.want());
        EXPECT_EQ(drop_file.layout, c.layout);
        EXPECT_EQ(drop_file.quirks, c.quirks);
        EXPECT_EQ(drop_file.path, std::string(c.name));

        door = DoorSession{};
        ASSERT_EQ(load(path), -1) << m.host.out;
        expect_record(c.want());
        EXPECT_EQ(drop_file.layout, c.layout);
        EXPECT_EQ(drop_file.quirks, c.quirks & ~QUIRK_MIXED_CASE_NAME);
        EXPECT_EQ(drop_file.path, path);
    }
}

TEST_F(DropFileTest, TheWriterIsKeptWhereTheLayoutNamesIt) {
    const struct {
        const char* fixture;
        const char* name;
        const char* writer;
    } cases[] = {
        {"door32_synchronet.sys", "DOOR32.SYS", "Synchronet 3.20a"},
        {"door32_wwiv.sys", "DOOR32.SYS", "WWIV 5.7.2.3456"},
        {"bbsdev_enigma.drp", "BBSDEV.DRP", "ENiGMA\xC2\xBD v0.0.14-beta"},
        {"chain_wwiv.txt", "CHAIN.TXT", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        door = DoorSession{};
        ASSERT_EQ(load(put_fixture(c.name, c.fixture)), -1);
        EXPECT_STREQ(drop_file.writer, c.writer);
    }
}

// ---- Finding the file ----------------------------------------------------

class DropLookupTest : public DropFileTest {
protected:
    void TearDown() override {
        unsetenv("BBSDEV_DRP");
        unsetenv("TANDREL_NODE");
        DropFileTest::TearDown();
    }
};

TEST_F(DropLookupTest, BbsdevDrpNamedByTheEnvironmentComesFirst) {
    put_fixture("DOOR.SYS", "door_full_crlf.sys");
    fs::create_directory("node3");
    setenv("BBSDEV_DRP", put_fixture("node3/BBSDEV.DRP", "bbsdev_enigma.drp").c_str(), 1);
    EXPECT_EQ(load(""), -1);
    EXPECT_EQ(drop_file.layout, DROP_BBSDEV);
    EXPECT_STREQ(door.caller_name, "wavecrest");

    // A path on the command line wins over it.
    door = DoorSession{};
    EXPECT_EQ(load("DOOR.SYS"), -1);
    expect_record(full_door_sys());

    // Where it names no file, the folder is searched, and the door says
    // both when it finds nothing.
    setenv("BBSDEV_DRP", "gone/BBSDEV.DRP", 1);
    door = DoorSession{};
    EXPECT_EQ(load(""), -1);
    expect_record(full_door_sys());
    fs::remove("DOOR.SYS");
    m.host.out.clear();
    EXPECT_EQ(load(""), EXIT_NO_DROP_FILE);
    EXPECT_EQ(m.host.out, "\nTried $BBSDEV_DRP (gone/BBSDEV.DRP), then DOOR.SYS, DORINFO1.DEF, DOOR32.SYS, "
                          "CHAIN.TXT, SFDOORS.DAT, CALLINFO.BBS, TRIBBS.SYS and BBSDEV.DRP, in any case, in " +
                              fs::current_path().string() + "\nCouldn't open drop file");
}

// The names the kit has always read come before the new ones, whatever
// else lies in the folder.
TEST_F(DropLookupTest, KnownNamesComeFirstThenTheNewOnes) {
    const char* order[][2] = {
        {"DOOR.SYS", "door_full_crlf.sys"},       {"DORINFO1.DEF", "dorinfo_13.def"},
        {"DOOR32.SYS", "door32_enigma.sys"},      {"CHAIN.TXT", "chain_wwiv.txt"},
        {"SFDOORS.DAT", "sfdoors_synchronet.dat"}, {"CALLINFO.BBS", "callinfo_synchronet.bbs"},
        {"TRIBBS.SYS", "tribbs_synchronet.sys"},  {"BBSDEV.DRP", "bbsdev_enigma.drp"},
    };
    const DropLayout layouts[] = {DROP_DOOR_SYS, DROP_DORINFO, DROP_DOOR32, DROP_CHAIN_TXT,
                                  DROP_SFDOORS,  DROP_CALLINFO, DROP_TRIBBS, DROP_BBSDEV};
    for (const auto& file : order)
        put_fixture(file[0], file[1]);
    for (std::size_t i = 0; i < std::size(order); ++i) {
        SCOPED_TRACE(order[i][0]);
        door = DoorSession{};
        EXPECT_EQ(load(""), -1);
        EXPECT_EQ(drop_file.layout, layouts[i]);
        EXPECT_STREQ(drop_file.path, order[i][0]);
        fs::remove(order[i][0]);
    }
}

// Upper case first, then lower case, then any other spelling.
TEST_F(DropLookupTest, NamesAreFoundInAnyCaseUpperFirst) {
    std::vector<std::string> lines = fixture_lines("chain_wwiv.txt");
    for (const char* name : {"Chain.Txt", "chain.txt", "CHAIN.TXT"}) {
        lines[2] = name;  // the caller's name says which file was read
        put(name, join_lines(lines, "\n"));
        door = DoorSession{};
        EXPECT_EQ(load(""), -1);
        EXPECT_STREQ(door.caller_name, name);
    }
    fs::remove("CHAIN.TXT");
    door = DoorSession{};
    EXPECT_EQ(load(""), -1);
    EXPECT_STREQ(door.caller_name, "chain.txt");
    fs::remove("chain.txt");
    door = DoorSession{};
    EXPECT_EQ(load(""), -1);
    EXPECT_STREQ(door.caller_name, "Chain.Txt");
    EXPECT_EQ(drop_file.quirks, QUIRK_MIXED_CASE_NAME);
}

TEST_F(DropLookupTest, DorinfoForNodesOfTenAndUpInBothConventions) {
    const struct {
        const char* node;
        const char* file;  // as the BBS names it
        bool letter;       // found by the one-character convention
    } cases[] = {
        {"9", "DORINFO9.DEF", false},
        {"10", "DORINFO10.DEF", false},
        {"10", "DORINFO0.DEF", true},
        {"11", "DORINFOa.DEF", true},  // ENiGMA's lower-case letters
        {"11", "DORINFOA.DEF", true},
        {"12", "dorinfob.def", true},
        {"36", "DORINFOZ.DEF", true},
        {"37", "DORINFO37.DEF", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        fresh_folder();
        setenv("TANDREL_NODE", c.node, 1);
        put_fixture(c.file, "dorinfo_13.def");
        door = DoorSession{};
        EXPECT_EQ(load(""), -1);
        EXPECT_EQ(drop_file.layout, DROP_DORINFO);
        EXPECT_STREQ(door.caller_name, "MARTA KOWALCZYK");
        EXPECT_EQ((drop_file.quirks & QUIRK_DORINFO_NODE_LETTER) != 0, c.letter);
    }

    // The decimal name comes first; another node's letter is never taken.
    fresh_folder();
    setenv("TANDREL_NODE", "11", 1);
    put_fixture("DORINFOA.DEF", "dorinfo_join.def");
    put_fixture("DORINFO11.DEF", "dorinfo_13.def");
    put_fixture("DORINFOB.DEF", "dorinfo_nolast.def");  // node 12's
    door = DoorSession{};
    EXPECT_EQ(load(""), -1);
    EXPECT_STREQ(door.caller_name, "MARTA KOWALCZYK");
    fs::remove("DORINFO11.DEF");
    fs::remove("DORINFOA.DEF");
    door = DoorSession{};
    m.host.out.clear();
    EXPECT_EQ(load(""), EXIT_NO_DROP_FILE);
    EXPECT_NE(m.host.out.find("DORINFO11.DEF or DORINFOA.DEF"), std::string::npos) << m.host.out;
}

// A BBSDEV.DRP that cannot be read right ends the search: a file found
// after it would be another session's.
TEST_F(DropLookupTest, ARefusedFileEndsTheSearchAndSaysWhy) {
    put_fixture("DOOR.SYS", "door_full_crlf.sys");
    std::vector<std::string> lines = fixture_lines("bbsdev_enigma.drp");
    lines[0] = "2.0";
    setenv("BBSDEV_DRP", put("BBSDEV.DRP", join_lines(lines)).c_str(), 1);
    door.time_end = kNow + 1800;  // as start-up leaves it
    EXPECT_EQ(load(""), EXIT_NO_DROP_FILE);
    EXPECT_EQ(m.host.out.rfind("\nBBSDEV.DRP line 1: version \"2.0\" is not one this door reads (1.x)\nTried", 0),
              0u)
        << m.host.out;
    DoorSession want;
    want.time_end = kNow + 1800;
    expect_record(want);
    EXPECT_EQ(drop_file.layout, DROP_NONE);
}

// ---- The sample files for trying the door ------------------------------

TEST_F(DropFileTest, SampleDropFilesGiveTheSessionsTheyAreFor) {
    const fs::path examples = fs::path(TANDREL_SOURCE_DIR) / "examples";

    EXPECT_EQ(load((examples / "DOOR.SYS").string()), -1);  // local
    EXPECT_EQ(door.baud, 0);
    EXPECT_EQ(door.com_port, 0);
    EXPECT_EQ(door.ansi, 1);
    EXPECT_STREQ(door.caller_name, "Marta Kowalczyk");

    door = DoorSession{};
    EXPECT_EQ(load((examples / "online/DOOR.SYS").string()), -1);  // COM1
    DoorSession want = full_door_sys();
    want.com_port = 0;
    expect_record(want);

    door = DoorSession{};
    EXPECT_EQ(load(fixture("door_online_no_birth_date.sys")), -1);
    DoorSession no_birth_date = want;
    set(no_birth_date.birth_date, "");
    expect_record(no_birth_date);

    door = DoorSession{};
    fs::copy_file(examples / "DORINFO1.DEF", "DORINFO1.DEF");
    EXPECT_EQ(load(""), -1);
    EXPECT_STREQ(door.caller_name, "MARTA KOWALCZYK");
    EXPECT_EQ(door.com_port, 0);
    EXPECT_EQ(door.baud, 38400);
    EXPECT_EQ(door.data_bits, 8);

    door = DoorSession{};
    EXPECT_EQ(load((examples / "DOOR32.SYS").string()), -1);  // telnet, stdio
    expect_record(enigma_door32());
}

}  // namespace
