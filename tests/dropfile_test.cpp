// Reading DOOR.SYS and DORINFOn.DEF into the session record.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kit/door.h"
#include "kit/dropfile.h"
#include "tests/test_machine.h"

namespace fs = std::filesystem;

namespace {

constexpr std::time_t kNow = testpc::TestHost::epoch;

std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_bytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

fs::path fixture(const char* name) { return fs::path(TANDREL_SOURCE_DIR) / "tests/data" / name; }

// The lines of a CR LF fixture, without their line ends.
std::vector<std::string> fixture_lines(const char* name) {
    std::string bytes = read_bytes(fixture(name));
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = bytes.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(bytes.substr(at, end - at));
    return lines;
}

std::string join_lines(const std::vector<std::string>& lines, const char* eol = "\r\n") {
    std::string bytes;
    for (const std::string& line : lines)
        bytes += line + eol;
    return bytes;
}

// Every field of the record, compared with what a test expects.
void expect_record(const DoorSession& want) {
#define SAME_TEXT(f) EXPECT_STREQ(door.f, want.f) << #f
#define SAME(f) EXPECT_EQ(door.f, want.f) << #f
    SAME_TEXT(caller_name); SAME_TEXT(first_name); SAME_TEXT(alias); SAME_TEXT(location);
    SAME_TEXT(home_phone); SAME_TEXT(data_phone); SAME_TEXT(birth_date);
    SAME(security); SAME(uploads); SAME(downloads); SAME(page_len); SAME(ansi);
    SAME_TEXT(bbs_name); SAME_TEXT(sysop_name); SAME(node); SAME(com_port); SAME(baud);
    SAME(comm_handle); SAME(data_bits);
    SAME(time_end); SAME(time_warned); SAME(time_now); SAME(status_time);
    SAME(kbd_timeout_min); SAME(last_key_time);
    SAME_TEXT(bg_code); SAME_TEXT(input_buf); SAME(input_restart);
    SAME_TEXT(program_name); SAME_TEXT(log_path);
    SAME(screen_cols); SAME(screen_rows); SAME(video_seg); SAME(video_off); SAME(screen_seg);
    SAME(local_method); SAME(status_attr); SAME(local_int29); SAME(multitasker);
#undef SAME_TEXT
#undef SAME
}

template <std::size_t N>
void set(char (&field)[N], const std::string& text) {
    ASSERT_LT(text.size(), N);
    std::memcpy(field, text.c_str(), text.size() + 1);
}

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

// Each test runs in a fresh temporary directory, on a test PC whose clock
// reads kNow, over a record of defaults.
class DropFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/tandrel-dropfile-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        home_ = fs::current_path();
        fs::current_path(dir_);
        door = DoorSession{};
    }
    void TearDown() override {
        fs::current_path(home_);
        fs::remove_all(dir_);
        door = DoorSession{};
    }

    // Puts bytes in the temporary directory under name; returns its path.
    std::string put(const char* name, const std::string& bytes) {
        write_bytes(dir_ / name, bytes);
        return (dir_ / name).string();
    }
    std::string put_fixture(const char* name, const char* fixture_name) {
        return put(name, read_bytes(fixture(fixture_name)));
    }

    // Runs load_drop_file; the exit code it ended with, or -1 if it returned.
    int load(const std::string& path) {
        try {
            load_drop_file(path.c_str());
        } catch (const testpc::Exited& e) {
            return e.code;
        }
        return -1;
    }

    testpc::TestMachine m;
    fs::path dir_, home_;
};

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
    EXPECT_EQ(m.host.out, "\nCouldn't open drop file");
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
    EXPECT_EQ(m.host.out, "\nCouldn't open drop file");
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
    EXPECT_EQ(m.host.out, "\nCouldn't open drop file");
    expect_record(DoorSession{});

    m.host.out.clear();
    EXPECT_EQ(load("no/such/DOOR.SYS"), EXIT_NO_DROP_FILE);
    EXPECT_EQ(m.host.out, "\nCouldn't open drop file");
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
              "\nDrop file DORINFO1.DEF is not a regular file"
              "\nCouldn't open drop file");
    m.host.out.clear();
    EXPECT_EQ(load((dir_ / "DOOR.SYS").string()), EXIT_NO_DROP_FILE);
    EXPECT_EQ(m.host.out, "\nDrop file " + (dir_ / "DOOR.SYS").string() +
                              " is not a regular file\nCouldn't open drop file");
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
