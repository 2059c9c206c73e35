// The console driver: any screen size, the cursor anywhere the BIOS can
// put it, then any bytes written to the console. Nothing may be written
// outside the screen's cells, and a cursor that started on the screen
// stays on it.
#include <cstring>

#include "fuzz/fuzz_targets.h"
#include "pc/console.h"
#include "pc/video.h"

int fuzz_console(const std::uint8_t* data, std::size_t size) {
    if (size < 4)
        return 0;
    static pc::Video video;  // large: kept between runs, set afresh each
    video.set_geometry(data[0], data[1]);
    video.set_cursor(data[2], data[3]);
    const bool started_on_screen = data[2] < video.rows() && data[3] < video.cols();
    constexpr std::size_t whole = pc::Video::max_cols * pc::Video::max_rows * 2;
    std::uint8_t* beyond = video.cells() + video.size();
    std::size_t beyond_size = whole - video.size();
    std::memset(beyond, 0xA5, beyond_size);

    pc::AnsiConsole console(video);
    console.write(reinterpret_cast<const char*>(data + 4), size - 4);

    for (std::size_t i = 0; i < beyond_size; ++i)
        fuzz_expect(beyond[i] == 0xA5, "nothing written past the screen");
    if (started_on_screen) {
        fuzz_expect(video.cursor_row() >= 0 && video.cursor_row() < video.rows(), "cursor row on screen");
        fuzz_expect(video.cursor_col() >= 0 && video.cursor_col() < video.cols(), "cursor column on screen");
    }
    return 0;
}
