// Drop-file loading: any bytes as the drop file, read in both layouts.
// Every text field must stay terminated within its size.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_targets.h"
#include "fuzz/kit_session.h"
#include "kit/dropfile.h"

namespace {

// One scratch file for the whole run, in a directory removed at its end.
char scratch_dir[] = "/tmp/tandrel-fuzz-XXXXXX";
char scratch_file[sizeof scratch_dir + 16];

void remove_scratch() {
    std::remove(scratch_file);
    rmdir(scratch_dir);
}

const char* scratch_path() {
    if (scratch_file[0] == '\0' && mkdtemp(scratch_dir)) {
        std::snprintf(scratch_file, sizeof scratch_file, "%s/DOOR.SYS", scratch_dir);
        std::atexit(remove_scratch);
    }
    return scratch_file;
}

template <std::size_t N>
void expect_terminated(const char (&field)[N], const char* name) {
    fuzz_expect(memchr(field, '\0', N) != nullptr, name);
}

}  // namespace

int fuzz_dropfile(const std::uint8_t* data, std::size_t size) {
    const char* path = scratch_path();
    std::FILE* f = path[0] ? std::fopen(path, "wb") : nullptr;
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    testpc::TestMachine m;
    testpc::ScriptedLine line{m.host};
    fuzzkit::start_on_line(m, line);
    door.baud = 0;
    int code = testpc::exit_code([&] { load_drop_file(path); });
    fuzz_expect(code == -1 || code == EXIT_NO_DROP_FILE, "only 101 ends the loading");
    expect_terminated(door.caller_name, "caller_name");
    expect_terminated(door.first_name, "first_name");
    expect_terminated(door.alias, "alias");
    expect_terminated(door.location, "location");
    expect_terminated(door.home_phone, "home_phone");
    expect_terminated(door.data_phone, "data_phone");
    expect_terminated(door.birth_date, "birth_date");
    expect_terminated(door.bbs_name, "bbs_name");
    expect_terminated(door.sysop_name, "sysop_name");
    return 0;
}
