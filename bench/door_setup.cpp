// The in-process door session.
#include "bench/door_setup.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "host/line/fd_line.h"
#include "kit/door.h"

namespace bench {

namespace {
bool copy_file(const char* from, const char* to) {
    std::FILE* in = std::fopen(from, "rb");
    if (!in)
        return false;
    std::FILE* out = std::fopen(to, "wb");
    if (!out) {
        std::fclose(in);
        return false;
    }
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0)
        std::fwrite(buf, 1, n, out);
    std::fclose(in);
    return std::fclose(out) == 0;
}
}  // namespace

InProcessDoor::InProcessDoor(int door_fd) {
    char dir[] = "/tmp/tandrel-bench-XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) {
        std::perror("bench: temporary directory");
        std::exit(2);
    }
    if (!copy_file(BENCH_SOURCE_DIR "/examples/online/DOOR.SYS", "DOOR.SYS")) {
        std::perror("bench: DOOR.SYS");
        std::exit(2);
    }
    // The host's descriptor line, as TANDREL_COM1=fd:N gives it.
    line_ = std::make_unique<CountingLine>(std::make_unique<host::FdLine>("TANDREL_COM1=fd", door_fd, door_fd));
    machine_.fossil.attach(0, line_.get(), pc::Fossil::Transmit::thread);
    std::snprintf(door.program_name, sizeof door.program_name, "BENCH");
    door_init("DOOR.SYS");
}

InProcessDoor::~InProcessDoor() {
    // The transmitter thread stops with the machine; the files go with the
    // directory.
    unlink("DOOR.SYS");
    unlink("BBS.LOG");
    char cwd[256];
    if (getcwd(cwd, sizeof cwd) && chdir("/") == 0)
        rmdir(cwd);
}

}  // namespace bench
