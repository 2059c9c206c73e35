// Drop-file loading: any bytes as the drop file, read under each layout's
// name (so that every reader sees them) and found by the folder search.
// Every text field must stay terminated within its size, and only 101 may
// end the loading.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_targets.h"
#include "fuzz/kit_session.h"
#include "kit/dropfile.h"

namespace {

// Each name a path gives picks its reader; any other name is read as
// DOOR.SYS, then as DORINFOn.DEF.
constexpr const char* kNames[] = {"DOOR.SYS",   "DOOR32.SYS",   "CHAIN.TXT",  "BBSDEV.DRP",
                                  "SFDOORS.DAT", "CALLINFO.BBS", "TRIBBS.SYS", "Door32.Sys",
                                  "DORINFO1.DEF"};

// One scratch folder for the whole run, removed at its end.
char scratch_dir[] = "/tmp/tandrel-fuzz-XXXXXX";
char scratch_file[sizeof scratch_dir + 16];

const char* scratch_name(const char* name) {
    std::snprintf(scratch_file, sizeof scratch_file, "%s/%s", scratch_dir, name);
    return scratch_file;
}

void remove_scratch() {
    for (const char* name : kNames)
        std::remove(scratch_name(name));
    rmdir(scratch_dir);
}

// A run that cannot make its folder would pass without testing anything.
void make_scratch_dir() {
    static bool made = false;
    if (made)
        return;
    fuzz_expect(mkdtemp(scratch_dir) != nullptr, "the scratch folder can be made");
    made = true;
    std::atexit(remove_scratch);
}

void put(const char* path, const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(path, "wb");
    fuzz_expect(f != nullptr, "the scratch file can be made");
    fuzz_expect(std::fwrite(data, 1, size, f) == size && std::fclose(f) == 0, "the scratch file can be written");
}

template <std::size_t N>
void expect_terminated(const char (&field)[N], const char* name) {
    fuzz_expect(memchr(field, '\0', N) != nullptr, name);
}

void expect_sound_record() {
    expect_terminated(door.caller_name, "caller_name");
    expect_terminated(door.first_name, "first_name");
    expect_terminated(door.alias, "alias");
    expect_terminated(door.location, "location");
    expect_terminated(door.home_phone, "home_phone");
    expect_terminated(door.data_phone, "data_phone");
    expect_terminated(door.birth_date, "birth_date");
    expect_terminated(door.bbs_name, "bbs_name");
    expect_terminated(door.sysop_name, "sysop_name");
    expect_terminated(door.caller_charset, "caller_charset");
    expect_terminated(drop_file.path, "drop_file.path");
    expect_terminated(drop_file.writer, "drop_file.writer");
    expect_terminated(drop_file.refusal, "drop_file.refusal");
    fuzz_expect(door.ansi <= 1, "ansi is 0 or 1");
}

// Loads `path` on a fresh session; only 101 may end it.
void load(const char* path) {
    testpc::TestMachine m;
    testpc::ScriptedLine line{m.host};
    fuzzkit::start_on_line(m, line);
    door.baud = 0;
    int code = testpc::exit_code([&] { load_drop_file(path); });
    fuzz_expect(code == -1 || code == EXIT_NO_DROP_FILE, "only 101 ends the loading");
    expect_sound_record();
}

}  // namespace

int fuzz_dropfile(const std::uint8_t* data, std::size_t size) {
    make_scratch_dir();
    for (const char* name : kNames) {
        put(scratch_name(name), data, size);
        load(scratch_file);
        std::remove(scratch_file);
    }
    // The folder search, with every file there at once.
    for (const char* name : kNames)
        put(scratch_name(name), data, size);
    char home[4096];
    fuzz_expect(getcwd(home, sizeof home) != nullptr && chdir(scratch_dir) == 0, "the scratch folder can be entered");
    load("");
    fuzz_expect(chdir(home) == 0, "the folder the run began in can be entered again");
    for (const char* name : kNames)
        std::remove(scratch_name(name));
    return 0;
}
