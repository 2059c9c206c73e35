// The door's report to the sysop: what it found and what looks wrong.
#include "kit/report.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kit/door.h"
#include "kit/dropfile.h"
#include "tests/door_process.h"
#include "tests/drop_fixture.h"

using namespace droptest;

namespace {

class ReportTest : public DropFileTest {
protected:
    void TearDown() override {
        unsetenv("TANDREL_REPORT");
        DropFileTest::TearDown();
    }

    // Reads `path` as a door would, then reports.
    std::string report_on(const std::string& path) {
        door = DoorSession{};
        load(path);
        return report(path);
    }
    std::string report(const std::string& path) {
        char out[8192];
        std::size_t n = door_report(path.c_str(), out, sizeof out);
        EXPECT_EQ(n, std::string(out).size());
        return out;
    }
    static bool has(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }
};

TEST_F(ReportTest, AGoodSetUpSaysWhatWasFoundAndThatNothingLooksWrong) {
    m.host.line_text = "  TANDREL_COM1    stdio (the default)\n";
    std::string r = report_on(put_fixture("door32.sys", "door32_mystic.sys"));
    EXPECT_TRUE(has(r, "door32.sys, read as DOOR32.SYS\n")) << r;
    EXPECT_TRUE(has(r, "  Written by Mystic 1.12 A48\n")) << r;
    EXPECT_FALSE(has(r, "Mended")) << r;
    EXPECT_TRUE(has(r, "  Caller          Marta Kowalczyk (first name \"Marta\", alias \"Wavecrest\")\n")) << r;
    EXPECT_TRUE(has(r, "  Time left       45 minutes\n")) << r;
    EXPECT_TRUE(has(r, "  Session         on line at 38400 bps, COM1\n  Caller's socket descriptor 1\n")) << r;
    EXPECT_TRUE(has(r, "\nThe caller's line\n  TANDREL_COM1    stdio (the default)\n")) << r;
    EXPECT_EQ(m.host.described_port, 0);
    EXPECT_EQ(m.host.described_handle, 1);
    EXPECT_TRUE(has(r, "\nNothing looks wrong.\n")) << r;
    EXPECT_FALSE(has(r, "What looks wrong")) << r;

    r = report_on(put_fixture("door32.sys", "door32_wwiv.sys"));
    EXPECT_TRUE(has(r, "  Written by WWIV 5.7.2.3456\n  Mended: seconds, not minutes, on DOOR32.SYS line 9 (WWIV)\n"))
        << r;
}

// Each kind of wrong set-up is said in plain words.
TEST_F(ReportTest, EachKindOfWrongSetUpIsSaid) {
    const struct {
        const char* what;
        const char* fixture;
        const char* name;
        int line;  // 1-based line replaced, 0 for none
        const char* text;
        const char* says;
    } cases[] = {
        {"a deadline in the past", "door32_synchronet.sys", "DOOR32.SYS", 9, "-5",
         "  - The caller's time is already over: the door ends at once with 103.\n"},
        {"a local session with a rate", "chain_icyboard.txt", "CHAIN.TXT", 0, "",
         "  - The drop file says the caller is at the BBS's own keyboard (0 on line 15) but gives a rate "
         "of 38400: the door runs a local session, with the sysop's screen and keys."},
        {"COM0 with a rate", "door_full_crlf.sys", "DOOR.SYS", 1, "COM0:",
         "  - The drop file says the caller is at the BBS's own keyboard (COM0 on line 1) but gives a rate "
         "of 38400: the door takes it as a caller on line.\n"},
        {"a name with control characters", "door32_synchronet.sys", "DOOR32.SYS", 6, "Marta\x1b[2JKowalczyk",
         "  - The caller's name, alias or location holds control characters (shown as ^)"},
        {"a character set the door cannot send", "bbsdev_socket.drp", "BBSDEV.DRP", 12, "windows-1252",
         "  - The drop file asks for windows-1252, which the door does not send: it sends CP437.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> lines = fixture_lines(c.fixture);
        if (c.line)
            lines[c.line - 1] = c.text;
        std::string r = report_on(put(c.name, join_lines(lines)));
        EXPECT_TRUE(has(r, "\nWhat looks wrong\n")) << r;
        EXPECT_TRUE(has(r, c.says)) << r;
        EXPECT_FALSE(has(r, "Nothing looks wrong")) << r;
    }

    // Control characters never reach the sysop's terminal as they are.
    std::vector<std::string> lines = fixture_lines("door32_synchronet.sys");
    lines[5] = "Marta\x1b[2J\x7f";
    std::string r = report_on(put("DOOR32.SYS", join_lines(lines)));
    EXPECT_TRUE(has(r, "Caller          Marta^[[2J^? (")) << r;
    EXPECT_EQ(r.find('\x1b'), std::string::npos);
}

TEST_F(ReportTest, NoDropFileAndTheLineProblemsTheHostFinds) {
    m.host.line_problems = "  - Descriptor 5 is a regular file, not a socket.\n";
    std::string r = report_on("");
    EXPECT_TRUE(has(r, "Drop file\n  None read. Tried DOOR.SYS, DORINFO1.DEF")) << r;
    EXPECT_FALSE(has(r, "What it says")) << r;
    EXPECT_TRUE(has(r, "  - No drop file could be read: the door ends at once with 101.\n")) << r;
    EXPECT_TRUE(has(r, "  - Descriptor 5 is a regular file, not a socket.\n")) << r;

    std::vector<std::string> lines = fixture_lines("bbsdev_enigma.drp");
    lines[0] = "3.0";
    r = report_on(put("BBSDEV.DRP", join_lines(lines)));
    EXPECT_TRUE(has(r, "  BBSDEV.DRP line 1: version \"3.0\" is not one this door reads (1.x)\n  None read.")) << r;
}

// TANDREL_REPORT: a door adds its report to the file it names, also when
// it finds no drop file.
TEST_F(ReportTest, TheDoorWritesItsReportWhereTandrelReportSays) {
    std::string file = (dir_ / "report.txt").string();
    setenv("TANDREL_REPORT", file.c_str(), 1);
    door = DoorSession{};
    EXPECT_EQ(load(""), EXIT_NO_DROP_FILE);
    std::string first = read_bytes(file);
    EXPECT_TRUE(has(first, "No drop file could be read")) << first;

    put_fixture("DOOR32.SYS", "door32_wwiv.sys");
    door = DoorSession{};
    load("");
    door_report_if_asked("");
    std::string both = read_bytes(file);
    EXPECT_EQ(both.rfind(first, 0), 0u);
    EXPECT_TRUE(has(both.substr(first.size()), "DOOR32.SYS, read as DOOR32.SYS")) << both;

    unsetenv("TANDREL_REPORT");
    door_report_if_asked("");
    EXPECT_EQ(read_bytes(file), both);
}

// A real door on the socket a DOOR32.SYS hands it writes its report once
// the line is open: the host's words for that socket are in it.
TEST(DoorReportRun, ARealDoorReportsItsLine) {
    e2e::TempDir dir;
    dir.write("door32.sys", "2\r\n3\r\n115200\r\nTest BBS\r\n7\r\nJane Doe\r\njd\r\n50\r\n60\r\n1\r\n2\r\n");
    e2e::DoorProcess door(dir.path(), {"door32.sys"}, {"TANDREL_COM1", "TANDREL_REPORT=" + dir.file("report.txt")});
    ASSERT_TRUE(door.expect("Press Enter to continue"));
    door.hang_up();
    door.wait();
    std::string report = read_bytes(dir.file("report.txt"));
    EXPECT_TRUE(report.find("Tandrel report for TEST PROGRAM on node 2\n") != std::string::npos) << report;
    EXPECT_TRUE(report.find("  door32.sys, read as DOOR32.SYS\n") != std::string::npos) << report;
    EXPECT_TRUE(report.find("  TANDREL_COM1    the socket the drop file names, descriptor 3 (unset: the default)\n") != std::string::npos) << report;
    EXPECT_TRUE(report.find("  descriptor 3    a Unix socket, connected\n") != std::string::npos) << report;
    EXPECT_TRUE(report.find("\nNothing looks wrong.\n") != std::string::npos) << report;
}

}  // namespace
