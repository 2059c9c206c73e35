// The fuzz targets' seed corpora and every crash they found, replayed as
// ordinary tests: a fault they caught once stays caught, with no fuzzer.
#include <gtest/gtest.h>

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

class FuzzReplay : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzReplay, EveryKeptInputRunsClean) {
    std::vector<fs::path> files = inputs_of(GetParam().name);
    EXPECT_FALSE(files.empty()) << "no seed corpus for " << GetParam().name;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        std::ifstream in(file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(GetParam().run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(targets),
                         [](const ::testing::TestParamInfo<Target>& info) {
                             std::string name = info.param.name;
                             std::erase(name, '_');
                             return name;
                         });

}  // namespace
