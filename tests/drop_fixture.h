// What the drop-file tests share: the fixture files under tests/data, a
// fresh folder for each test, and a comparison of every field of the
// session record.
#pragma once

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

namespace droptest {

namespace fs = std::filesystem;

constexpr std::time_t kNow = testpc::TestHost::epoch;

inline std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_bytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

inline fs::path fixture(const char* name) { return fs::path(TANDREL_SOURCE_DIR) / "tests/data" / name; }

// The lines of a fixture, without their line ends (CR LF or LF).
inline std::vector<std::string> fixture_lines(const char* name) {
    std::string bytes = read_bytes(fixture(name));
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t end; (end = bytes.find('\n', at)) != std::string::npos; at = end + 1) {
        std::size_t len = end - at;
        if (len > 0 && bytes[end - 1] == '\r')
            --len;
        lines.push_back(bytes.substr(at, len));
    }
    return lines;
}

inline std::string join_lines(const std::vector<std::string>& lines, const char* eol = "\r\n") {
    std::string bytes;
    for (const std::string& line : lines)
        bytes += line + eol;
    return bytes;
}

// Every field of the record, compared with what a test expects.
inline void expect_record(const DoorSession& want) {
#define SAME_TEXT(f) EXPECT_STREQ(door.f, want.f) << #f
#define SAME(f) EXPECT_EQ(door.f, want.f) << #f
    SAME_TEXT(caller_name); SAME_TEXT(first_name); SAME_TEXT(alias); SAME_TEXT(location);
    SAME_TEXT(home_phone); SAME_TEXT(data_phone); SAME_TEXT(birth_date);
    SAME(security); SAME(uploads); SAME(downloads); SAME(page_len); SAME(ansi);
    SAME_TEXT(bbs_name); SAME_TEXT(sysop_name); SAME(node); SAME(com_port); SAME(baud);
    SAME(comm_handle); SAME(data_bits); SAME(caller_cols); SAME(caller_rows); SAME_TEXT(caller_charset);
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

    // Empties the temporary directory, and works in it again.
    void fresh_folder() {
        fs::current_path(home_);
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        fs::current_path(dir_);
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

}  // namespace droptest
