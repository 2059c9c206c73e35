// The activity log: one time-stamped line a call, appended to the file that
// door.log_path names. The file is opened and closed for every line, so
// nothing is held open and several nodes may share one log.
#include "kit/log.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "kit/door.h"
#include "pc/crt.h"
#include "pc/files.h"

namespace {

constexpr std::size_t kLineSize = 128;
constexpr std::size_t kMaxLine = 126;     // characters before the line end
constexpr std::size_t kMaxUnstamped = 79;
constexpr std::size_t kStampToMinute = 16;

const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

char stamp[20];

// Appends at most max characters of text to the line. A CR or LF becomes a
// blank, so one call can never write more than one line into the log.
std::size_t append(char* line, std::size_t len, const char* text, std::size_t max) {
    for (std::size_t i = 0; i < max && text[i] != '\0'; ++i)
        line[len++] = text[i] == '\r' || text[i] == '\n' ? ' ' : text[i];
    return len;
}

}  // namespace

const char* log_stamp() {
    std::time_t now = pc::time_now();
    std::tm t{};
    localtime_r(&now, &t);
    int year = ((t.tm_year + 1900) % 100 + 100) % 100;
    std::snprintf(stamp, sizeof stamp, "%02hu %s %02d  %02hu:%02hu:%02hu",
                  static_cast<unsigned short>(t.tm_mday), kMonths[(t.tm_mon % 12 + 12) % 12], year,
                  static_cast<unsigned short>(t.tm_hour), static_cast<unsigned short>(t.tm_min),
                  static_cast<unsigned short>(t.tm_sec));
    return stamp;
}

// Lines end in CR LF, as the log has always stored them and as the BBS and
// other doors that share it write theirs.
const char* door_log(const char* text) {
    // A log that is neither a file nor a device (a FIFO nobody reads) drops
    // the line, as one that cannot be opened does.
    std::FILE* file = pc::open_for_appending(door.log_path);
    if (!file)
        return text;
    char line[kLineSize];
    std::size_t len = 0;
    if (text[0] == '*') {
        len = append(line, len, text, kMaxUnstamped);
    } else {
        len = append(line, len, log_stamp(), kStampToMinute);
        len = append(line, len, "  ", 2);
        len = append(line, len, text, kMaxLine - len);
    }
    line[len++] = '\r';
    line[len++] = '\n';
    std::fwrite(line, 1, len, file);
    std::fclose(file);
    return text;
}
