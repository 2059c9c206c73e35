// The spy messages, written and read.
#include "host/spy/spy_protocol.h"

#include <algorithm>
#include <cstring>

namespace host::spy {

namespace {

void put32(std::uint8_t* out, std::int32_t value) {
    auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::int32_t get32(const std::uint8_t* in) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(in[i]) << (8 * i);
    return static_cast<std::int32_t>(v);
}

// A text field of fixed size, always NUL-terminated on both sides.
void put_text(std::uint8_t* out, const char* text, std::size_t size) {
    std::memset(out, 0, size);
    std::size_t n = ::strnlen(text, size - 1);
    std::memcpy(out, text, n);
}

void get_text(const std::uint8_t* in, char* text, std::size_t size) {
    std::memcpy(text, in, size - 1);
    text[size - 1] = '\0';
}

}  // namespace

std::size_t encode_facts(const Facts& facts, std::uint8_t* out) {
    out[0] = facts_kind;
    out[1] = static_cast<std::uint8_t>(facts.node);
    out[2] = facts.on_line ? 1 : 0;
    put32(out + 3, facts.pid);
    put32(out + 7, facts.minutes_left);
    put_text(out + 11, facts.caller_name, sizeof facts.caller_name);
    put_text(out + 71, facts.program_name, sizeof facts.program_name);
    return facts_size;
}

bool decode_facts(const std::uint8_t* in, std::size_t n, Facts& facts) {
    if (n != facts_size || in[0] != facts_kind)
        return false;
    facts.node = in[1];
    facts.on_line = in[2] != 0;
    facts.pid = get32(in + 3);
    facts.minutes_left = get32(in + 7);
    get_text(in + 11, facts.caller_name, sizeof facts.caller_name);
    get_text(in + 71, facts.program_name, sizeof facts.program_name);
    return true;
}

std::size_t encode_screen(const pc::Video& video, std::uint8_t* out) {
    out[0] = screen_kind;
    out[1] = static_cast<std::uint8_t>(video.cols());
    out[2] = static_cast<std::uint8_t>(video.rows());
    bool inside = video.cursor_row() >= 0 && video.cursor_row() < video.rows() &&
                  video.cursor_col() >= 0 && video.cursor_col() < video.cols();
    out[3] = inside ? static_cast<std::uint8_t>(video.cursor_row()) : 255;
    out[4] = inside ? static_cast<std::uint8_t>(video.cursor_col()) : 255;
    std::memcpy(out + screen_header, video.cells(), video.size());
    return screen_header + video.size();
}

bool decode_screen(const std::uint8_t* in, std::size_t n, pc::Video& video) {
    if (n < screen_header || in[0] != screen_kind)
        return false;
    int cols = in[1], rows = in[2];
    if (cols < 1 || cols > pc::Video::max_cols || rows < 1 || rows > pc::Video::max_rows ||
        n != screen_header + static_cast<std::size_t>(cols) * rows * 2)
        return false;
    if (cols != video.cols() || rows != video.rows())
        video.set_geometry(cols, rows);
    std::memcpy(video.cells(), in + screen_header, video.size());
    if (in[3] == 255 || in[4] == 255)
        video.set_cursor(rows, cols);  // off the screen: the view hides it
    else
        video.set_cursor(std::min<int>(in[3], rows), std::min<int>(in[4], cols));
    return true;
}

std::size_t encode_end(const End& end, std::uint8_t* out) {
    out[0] = end_kind;
    out[1] = end.by_signal ? 1 : 0;
    put32(out + 2, end.number);
    return end_size;
}

bool decode_end(const std::uint8_t* in, std::size_t n, End& end) {
    if (n != end_size || in[0] != end_kind)
        return false;
    end.by_signal = in[1] != 0;
    end.number = get32(in + 2);
    return true;
}

std::size_t encode_keys(const PcKey* keys, int count, std::uint8_t* out) {
    count = std::clamp(count, 0, max_keys);
    out[0] = keys_kind;
    for (int i = 0; i < count; ++i) {
        out[1 + 2 * i] = keys[i].scan;
        out[2 + 2 * i] = keys[i].ch;
    }
    return 1 + 2 * static_cast<std::size_t>(count);
}

int decode_keys(const std::uint8_t* in, std::size_t n, PcKey* keys) {
    if (n < 1 || in[0] != keys_kind || n % 2 != 1 || n > 1 + 2 * static_cast<std::size_t>(max_keys))
        return -1;
    int count = static_cast<int>(n / 2);
    for (int i = 0; i < count; ++i)
        keys[i] = {in[1 + 2 * i], in[2 + 2 * i]};
    return count;
}

}  // namespace host::spy
