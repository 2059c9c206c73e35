// The spy sockets' folder: where it is, which folders are refused, and the
// sockets' names.
#include "host/spy/spy_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/door_process.h"

namespace {

using host::spy_folder_usable;

// Sets environment variables for one test and puts them back after it.
class Environment {
public:
    ~Environment() {
        for (const auto& [name, value] : saved_)
            value.empty() ? unsetenv(name.c_str()) : setenv(name.c_str(), value.c_str() + 1, 1);
    }
    void set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? std::string("=") + old : "");
        value ? setenv(name, value, 1) : unsetenv(name);
    }

private:
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST(SpyFolderPath, FollowsTheRuntimeFolderElseTheTemporaryOne) {
    std::string uid = std::to_string(geteuid());
    struct Case {
        const char* runtime;
        const char* tmpdir;
        std::string expected;
    } cases[] = {
        {"/run/user/1000", "/var/tmp", "/run/user/1000/tandrel"},
        {nullptr, "/var/tmp", "/var/tmp/tandrel-" + uid},
        {nullptr, nullptr, "/tmp/tandrel-" + uid},
        {"", nullptr, "/tmp/tandrel-" + uid},
        {"relative/run", "also/relative", "/tmp/tandrel-" + uid},
    };
    for (const Case& c : cases) {
        Environment env;
        env.set("XDG_RUNTIME_DIR", c.runtime);
        env.set("TMPDIR", c.tmpdir);
        EXPECT_EQ(host::spy_folder_path(), c.expected)
            << (c.runtime ? c.runtime : "(unset)") << " " << (c.tmpdir ? c.tmpdir : "(unset)");
    }
}

class SpyFolderCheck : public ::testing::Test {
protected:
    e2e::TempDir dir;
    std::string folder = dir.file("tandrel");
    std::string error;
};

TEST_F(SpyFolderCheck, MakesAMissingFolderForTheUserAlone) {
    ASSERT_TRUE(spy_folder_usable(folder, geteuid(), true, error)) << error;
    struct stat st;
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A second door finds it made.
    EXPECT_TRUE(spy_folder_usable(folder, geteuid(), true, error)) << error;
}

TEST_F(SpyFolderCheck, WithoutCreateAMissingFolderIsNotUsable) {
    EXPECT_FALSE(spy_folder_usable(folder, geteuid(), false, error));
    EXPECT_NE(error.find(folder), std::string::npos) << error;
}

TEST_F(SpyFolderCheck, RefusesAFolderOthersCouldWriteOrThatIsNotTheUsersOwn) {
    struct Case {
        const char* what;
        mode_t mode;
        bool link;       // a symbolic link to a good folder in its place
        bool plain_file;
        uid_t owner_offset;  // the folder's owner differs from the user's
        const char* reason;
    } cases[] = {
        {"group-writable", 0770, false, false, 0, "written by other users"},
        {"world-writable", 0777, false, false, 0, "written by other users"},
        {"sticky and world-writable", 01777, false, false, 0, "written by other users"},
        {"a symbolic link", 0700, true, false, 0, "not a folder"},
        {"a file", 0600, false, true, 0, "not a folder"},
        {"another user's", 0700, false, false, 1, "another user"},
    };
    int number = 0;
    for (const Case& c : cases) {
        std::string path = dir.file("case");
        path += std::to_string(number++);
        if (c.link) {
            std::string real = path + "-real";
            ASSERT_EQ(mkdir(real.c_str(), 0700), 0);
            ASSERT_EQ(symlink(real.c_str(), path.c_str()), 0);
        } else if (c.plain_file) {
            dir.write(path.substr(dir.path().size() + 1), "");
        } else {
            ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
            ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        }
        error.clear();
        EXPECT_FALSE(spy_folder_usable(path, geteuid() + c.owner_offset, true, error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

TEST(SpySocketName, NamesNodeAndProcessAndReadsThemBack) {
    EXPECT_EQ(host::spy_socket_name(3, 4242), "node3-4242.sock");
    int node = -1;
    pid_t pid = -1;
    ASSERT_TRUE(host::parse_spy_socket_name("node255-2147483647.sock", node, pid));
    EXPECT_EQ(node, 255);
    EXPECT_EQ(pid, 2147483647);
    for (const char* bad : {"node3-4242", "node3-4242.sock~", "nodex-1.sock", "node3-.sock",
                            "node-4242.sock", "node3_4242.sock", "xnode3-4242.sock",
                            "node3-99999999999.sock", ".", "..", ""})
        EXPECT_FALSE(host::parse_spy_socket_name(bad, node, pid)) << bad;
}

TEST(SpySetting, OnUnlessTurnedOffAndOffForAnyUnknownValue) {
    struct Case {
        const char* value;
        bool on;
        bool warns;
    } cases[] = {
        {nullptr, true, false}, {"", true, false},  {"on", true, false},
        {"off", false, false},  {"of", false, true}, {"0", false, true},
    };
    for (const Case& c : cases) {
        std::string warning;
        EXPECT_EQ(host::spy_enabled(c.value, warning), c.on) << (c.value ? c.value : "(unset)");
        EXPECT_EQ(!warning.empty(), c.warns) << (c.value ? c.value : "(unset)");
    }
}

}  // namespace
