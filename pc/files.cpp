// Opening files without waiting and without passing them on.
#include "pc/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pc {

namespace {

int open_quietly(const char* name, int flags) {
    return ::open(name, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
}

bool is_kind(int fd, bool devices_too) {
    struct stat st;
    if (fstat(fd, &st) != 0)
        return false;
    return S_ISREG(st.st_mode) || (devices_too && S_ISCHR(st.st_mode));
}

std::FILE* stream(int fd, const char* mode) {
    std::FILE* file = fdopen(fd, mode);
    if (!file)
        ::close(fd);
    return file;
}

}  // namespace

std::FILE* open_for_reading(const char* name, OpenResult* result) {
    int fd = open_quietly(name, O_RDONLY);
    if (fd < 0) {
        *result = OpenResult::failed;
        return nullptr;
    }
    if (!is_kind(fd, false)) {
        ::close(fd);
        *result = OpenResult::not_a_file;
        return nullptr;
    }
    std::FILE* file = stream(fd, "rb");
    *result = file ? OpenResult::opened : OpenResult::failed;
    return file;
}

std::FILE* open_for_appending(const char* name) {
    int fd = open_quietly(name, O_WRONLY | O_APPEND | O_CREAT);
    if (fd < 0)
        return nullptr;
    if (!is_kind(fd, true)) {
        ::close(fd);
        return nullptr;
    }
    return stream(fd, "ab");
}

}  // namespace pc
