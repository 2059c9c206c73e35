// The fuzz targets: one function each over the bytes a fuzzer makes up.
// libFuzzer calls them through libfuzzer_main.cpp, and the tests replay
// their seed corpora and every crash found with them (fuzz_replay_test).
#pragma once

#include <cstddef>
#include <cstdint>

using FuzzTarget = int (*)(const std::uint8_t* data, std::size_t size);

int fuzz_dropfile(const std::uint8_t* data, std::size_t size);
int fuzz_telnet_codec(const std::uint8_t* data, std::size_t size);
int fuzz_telnet_line(const std::uint8_t* data, std::size_t size);
int fuzz_key_decoder(const std::uint8_t* data, std::size_t size);
int fuzz_console(const std::uint8_t* data, std::size_t size);
int fuzz_caller_keys(const std::uint8_t* data, std::size_t size);
int fuzz_line_editor(const std::uint8_t* data, std::size_t size);

// Ends the run with a report when a rule of the code under test is broken:
// a crash is what both the fuzzer and the replay look for.
void fuzz_expect(bool ok, const char* what);
