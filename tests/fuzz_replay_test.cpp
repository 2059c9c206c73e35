// The fuzz targets' seed corpora and every crash they found, replayed as
// ordinary tests: a fault they caught once stays caught, with no fuzzer.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_targets.h"

namespace fs = std::filesystem;

namespace {

struct Target {
    const char* name;
    FuzzTarget run;
};

const Target targets[] = {
    {"dropfile", fuzz_dropfile},       {"telnet_codec", fuzz_telnet_codec},
    {"telnet_line", fuzz_telnet_line}, {"key_decoder", fuzz_key_decoder},
    {"console", fuzz_console},         {"caller_keys", fuzz_caller_keys},
    {"line_editor", fuzz_line_editor},
};

std::vector<fs::path> inputs_of(const std::string& name) {
    std::vector<fs::path> files;
    for (const char* kind : {"corpus", "crashes"}) {
        fs::path dir = fs::path(TANDREL_SOURCE_DIR) / "fuzz" / kind / name;
        if (fs::is_directory(dir))
            for (const auto& entry : fs::directory_iterator(dir))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
    }
    return files;
}

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs `target` over `bytes` in a child process: a broken rule (an abort),
// a crash, a sanitizer's report or an answer other than 0 fails the test
// with what the child said, and the replay goes on with the next input.
void expect_runs_clean(FuzzTarget target, const std::string& bytes) {
    EXPECT_EXIT(std::_Exit(target(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())),
                ::testing::ExitedWithCode(0), "");
}

class FuzzReplay : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzReplay, EveryKeptInputRunsClean) {
    std::vector<fs::path> files = inputs_of(GetParam().name);
    EXPECT_FALSE(files.empty()) << "no seed corpus for " << GetParam().name;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        expect_runs_clean(GetParam().run, contents(file));
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(targets),
                         [](const ::testing::TestParamInfo<Target>& info) {
                             std::string name = info.param.name;
                             std::erase(name, '_');
                             return name;
                         });

}  // namespace

namespace {

// A target with a planted fault: an input that begins with '!' breaks its
// rule, one that begins with '?' is answered with 1, any other runs clean.
int planted_target(const std::uint8_t* data, std::size_t size) {
    fuzz_expect(size == 0 || data[0] != '!', "no input begins with '!'");
    return size > 0 && data[0] == '?' ? 1 : 0;
}

// The replay fails on a failing input, and only on one.
TEST(FuzzReplayOfAPlantedFault, FailsOnlyOnTheFailingInputs) {
    EXPECT_NONFATAL_FAILURE(expect_runs_clean(planted_target, "!boom"), "no input begins with '!'");
    EXPECT_NONFATAL_FAILURE(expect_runs_clean(planted_target, "?"), "Exited with exit status 1");
    expect_runs_clean(planted_target, "fine");
}

}  // namespace
