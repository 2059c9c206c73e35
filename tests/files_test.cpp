// Opening files for the door's C library: never waiting, never passed on.
#include "pc/files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/tandrel-files-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        std::ofstream(dir_ / "file") << "text";
        fs::create_directory(dir_ / "dir");
        ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const char* name) const { return (dir_ / name).string(); }

    fs::path dir_;
};

bool closes_on_exec(std::FILE* file) { return fcntl(fileno(file), F_GETFD) & FD_CLOEXEC; }

// A FIFO with no writer would block a plain open for ever.
TEST_F(FilesTest, ReadingTakesRegularFilesOnly) {
    const struct {
        std::string name;
        pc::OpenResult result;
    } cases[] = {
        {path("file"), pc::OpenResult::opened},
        {path("missing"), pc::OpenResult::failed},
        {path("dir"), pc::OpenResult::not_a_file},
        {path("fifo"), pc::OpenResult::not_a_file},
        {"/dev/null", pc::OpenResult::not_a_file},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pc::OpenResult result = pc::OpenResult::opened;
        std::FILE* file = pc::open_for_reading(c.name.c_str(), &result);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(file != nullptr, c.result == pc::OpenResult::opened);
        if (file) {
            EXPECT_TRUE(closes_on_exec(file));
            EXPECT_EQ(std::fgetc(file), 't');
            std::fclose(file);
        }
    }
}

// A FIFO would block a plain open while nobody reads it, and hand the line
// to whoever does.
TEST_F(FilesTest, AppendingTakesRegularFilesAndDevices) {
    int reader = open(path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const struct {
        std::string name;
        bool opens;
    } cases[] = {
        {path("file"), true},
        {path("new"), true},
        {"/dev/null", true},
        {path("dir"), false},
        {path("fifo"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::FILE* file = pc::open_for_appending(c.name.c_str());
        EXPECT_EQ(file != nullptr, c.opens);
        if (file) {
            EXPECT_TRUE(closes_on_exec(file));
            EXPECT_GE(std::fputs("more", file), 0);
            std::fclose(file);
        }
    }
    close(reader);
    std::ifstream in(dir_ / "file");
    std::string text;
    in >> text;
    EXPECT_EQ(text, "textmore");
    EXPECT_TRUE(fs::exists(dir_ / "new"));

    EXPECT_EQ(pc::open_for_appending(path("fifo").c_str()), nullptr);  // no reader now
}

}  // namespace

namespace {

// Every other spelling of a name in its folder, in order.
std::vector<std::string> spellings(const std::string& name) {
    std::vector<std::string> found;
    char buf[512];
    for (int i = 0; pc::other_case(name.c_str(), i, buf, sizeof buf); ++i)
        found.push_back(buf);
    return found;
}

TEST_F(FilesTest, OtherCasesOfANameAreFoundInAFixedOrder) {
    for (const char* name : {"door.sys", "Door.Sys", "DOOR.SYS", "dOOR.sYS", "DOOR.SYS.bak", "DOOR.SY"})
        std::ofstream(dir_ / name) << "x";
    const std::string folder = dir_.string() + "/";
    EXPECT_EQ(spellings(folder + "DOOR.SYS"),
              (std::vector<std::string>{folder + "Door.Sys", folder + "dOOR.sYS", folder + "door.sys"}));
    EXPECT_EQ(spellings(folder + "door.sys"),
              (std::vector<std::string>{folder + "DOOR.SYS", folder + "Door.Sys", folder + "dOOR.sYS"}));
    EXPECT_TRUE(spellings(folder + "CHAIN.TXT").empty());
    EXPECT_TRUE(spellings(folder + "nowhere/DOOR.SYS").empty());

    // A name without a folder is looked for in the current one.
    const fs::path home = fs::current_path();
    fs::current_path(dir_);
    EXPECT_EQ(spellings("DOOR.SY"), std::vector<std::string>{});
    EXPECT_EQ(spellings("door.sy"), std::vector<std::string>{"DOOR.SY"});
    fs::current_path(home);

    // A found name that does not fit the buffer is not given cut.
    char small[8];
    EXPECT_FALSE(pc::other_case((folder + "DOOR.SYS").c_str(), 0, small, sizeof small));
}

TEST_F(FilesTest, CurrentFolderIsTheWorkingDirectory) {
    const fs::path home = fs::current_path();
    fs::current_path(dir_);
    char out[512];
    pc::current_folder(out, sizeof out);
    EXPECT_EQ(out, fs::canonical(dir_).string());
    char small[4];
    pc::current_folder(small, sizeof small);  // too long for it: "."
    EXPECT_STREQ(small, ".");
    fs::current_path(home);
}

}  // namespace
