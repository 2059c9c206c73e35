// The activity log: stamps, cuts, and a file appended one line a call.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "kit/door.h"
#include "kit/log.h"
#include "tests/test_machine.h"

namespace fs = std::filesystem;

namespace {

// The instant of a local date and time, as the clock would read it.
std::time_t local_instant(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/tandrel-log-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        home_ = fs::current_path();
        fs::current_path(dir_);
        door = DoorSession{};
        set_clock(local_instant(2027, 6, 15, 14, 30, 5));
    }
    void TearDown() override {
        fs::current_path(home_);
        fs::remove_all(dir_);
        door = DoorSession{};
    }

    void set_clock(std::time_t at) {
        ASSERT_GE(at, testpc::TestHost::epoch);
        m.host.ms = static_cast<std::uint64_t>(at - testpc::TestHost::epoch) * 1000;
    }

    std::string log_text(const char* name = "BBS.LOG") {
        std::ifstream in(dir_ / name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The single line a door_log call writes, without its CR LF.
    std::string logged(const std::string& text) {
        fs::remove(dir_ / "BBS.LOG");
        door_log(text.c_str());
        std::string all = log_text();
        EXPECT_EQ(all.size() >= 2 ? all.substr(all.size() - 2) : "", "\r\n");
        EXPECT_EQ(all.find('\n'), all.size() - 1) << "more than one line";
        return all.substr(0, all.size() - 2);
    }

    testpc::TestMachine m;
    fs::path dir_, home_;
};

TEST_F(LogTest, StampLayoutWithTwoDigitYears) {
    struct Case {
        int y, mo, d, h, mi, s;
        const char* stamp;
    } cases[] = {
        {2027, 6, 15, 14, 30, 5, "15 Jun 27  14:30:05"},
        {2027, 12, 31, 23, 59, 58, "31 Dec 27  23:59:58"},
        {2100, 1, 1, 0, 0, 0, "01 Jan 00  00:00:00"},
        {2105, 3, 5, 7, 8, 9, "05 Mar 05  07:08:09"},
        {2038, 2, 19, 3, 14, 8, "19 Feb 38  03:14:08"},  // past a 32-bit count
    };
    for (const Case& c : cases) {
        set_clock(local_instant(c.y, c.mo, c.d, c.h, c.mi, c.s));
        const char* stamp = log_stamp();
        EXPECT_STREQ(stamp, c.stamp);
        EXPECT_EQ(std::strlen(stamp), 19u);
    }
}

TEST_F(LogTest, LinesAreCutToTheirLimits) {
    const std::string stamp = "15 Jun 27  14:30";
    const std::string long_text(200, 'x');
    EXPECT_EQ(logged("Caller entered the door"), stamp + "  Caller entered the door");
    EXPECT_EQ(logged(long_text), stamp + "  " + long_text.substr(0, 108));
    EXPECT_EQ(logged(long_text).size(), 126u);
    EXPECT_EQ(logged(std::string(107, 'y')), stamp + "  " + std::string(107, 'y'));
    EXPECT_EQ(logged(""), stamp + "  ");
    EXPECT_EQ(logged("*"), "*");
    std::string starred = "*" + std::string(99, 's');
    EXPECT_EQ(logged(starred), starred.substr(0, 79));
    EXPECT_EQ(logged(" *not first"), stamp + "   *not first");
}

TEST_F(LogTest, LineBreaksInTheTextBecomeBlanks) {
    const std::string stamp = "15 Jun 27  14:30";
    EXPECT_EQ(logged("one\ntwo\r\nthree\r"), stamp + "  one two  three ");
    EXPECT_EQ(logged("*forged\n01 Jan 00  00:00  sysop"), "*forged 01 Jan 00  00:00  sysop");
}

TEST_F(LogTest, FirstCallCreatesTheFileAndLaterCallsAppend) {
    ASSERT_FALSE(fs::exists(dir_ / "BBS.LOG"));
    const char* text = "first";
    EXPECT_EQ(door_log(text), text);
    m.host.ms += 20'000;  // the same minute
    door_log("second");
    m.host.ms += 40'000;
    door_log("*third");
    door_log("fourth");
    EXPECT_EQ(log_text(), "15 Jun 27  14:30  first\r\n"
                          "15 Jun 27  14:30  second\r\n"
                          "*third\r\n"
                          "15 Jun 27  14:31  fourth\r\n");
}

TEST_F(LogTest, LogPathNamesTheFile) {
    std::string before = "an old line\r\n";
    std::ofstream(dir_ / "door.log", std::ios::binary) << before;
    std::strcpy(door.log_path, (dir_ / "door.log").c_str());
    door_log("appended");
    EXPECT_EQ(log_text("door.log"), before + "15 Jun 27  14:30  appended\r\n");
    EXPECT_FALSE(fs::exists(dir_ / "BBS.LOG"));
}

TEST_F(LogTest, UnwritablePathDropsTheLineSilently) {
    fs::create_directory(dir_ / "adir");
    for (const char* path : {"adir", "no/such/dir/BBS.LOG", ""}) {
        SCOPED_TRACE(path);
        std::strcpy(door.log_path, path);
        const char* text = "dropped";
        EXPECT_EQ(door_log(text), text);
    }
    EXPECT_EQ(m.host.out, "");
    EXPECT_TRUE(fs::is_empty(dir_ / "adir"));
}

// A FIFO as the log would hold the door in its open while nobody reads it,
// and take the line when someone does: either way the line is dropped. A
// character device such as /dev/null is a fine log.
TEST_F(LogTest, FifoLogDropsTheLineAndDeviceLogTakesIt) {
    ASSERT_EQ(mkfifo((dir_ / "fifo.log").c_str(), 0600), 0);
    std::strcpy(door.log_path, (dir_ / "fifo.log").c_str());
    const char* text = "dropped";
    EXPECT_EQ(door_log(text), text);  // no reader: returns at once

    int reader = open((dir_ / "fifo.log").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(door_log(text), text);
    char buf[64];
    EXPECT_LE(read(reader, buf, sizeof buf), 0);
    close(reader);

    std::strcpy(door.log_path, "/dev/null");
    EXPECT_EQ(door_log(text), text);
    EXPECT_EQ(m.host.out, "");
}

}  // namespace
