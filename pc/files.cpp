// Opening files without waiting and without passing them on.
#include "pc/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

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

namespace {

// The smallest entry of dir that spells `want` in another case and sorts
// after `after` (all of them when after is empty); false when none does.
bool next_spelling(DIR* dir, const char* want, const char* after, char* out, std::size_t size) {
    bool found = false;
    rewinddir(dir);
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (strcasecmp(name, want) != 0 || std::strcmp(name, want) == 0)
            continue;
        if (after[0] && std::strcmp(name, after) <= 0)
            continue;
        if (found && std::strcmp(name, out) >= 0)
            continue;
        if (std::strlen(name) >= size)
            continue;
        std::strcpy(out, name);
        found = true;
    }
    return found;
}

}  // namespace

bool other_case(const char* name, int index, char* found, std::size_t size) {
    const char* slash = std::strrchr(name, '/');
    const char* base = slash ? slash + 1 : name;
    char folder[4096];
    std::size_t folder_len = slash ? static_cast<std::size_t>(slash - name) + 1 : 0;
    if (folder_len >= sizeof folder || !*base)
        return false;
    std::memcpy(folder, name, folder_len);
    folder[folder_len] = '\0';
    DIR* dir = opendir(folder_len ? folder : ".");
    if (!dir)
        return false;
    char spelling[256] = "";
    char before[256] = "";
    bool ok = true;
    for (int i = 0; ok && i <= index; ++i) {
        std::strcpy(before, spelling);
        ok = next_spelling(dir, base, before, spelling, sizeof spelling);
    }
    closedir(dir);
    if (!ok || folder_len + std::strlen(spelling) >= size)
        return false;
    std::memcpy(found, folder, folder_len);
    std::strcpy(found + folder_len, spelling);
    return true;
}

void current_folder(char* out, std::size_t size) {
    if (size == 0)
        return;
    if (!getcwd(out, size))
        std::snprintf(out, size, ".");
}

}  // namespace pc
