// The line editor: every field kind, max_len 0 to 1000, the flags, and any
// keys from the caller and the sysop, lines read until nobody types. Each
// line fits its field and its buffer.
#include <cstring>

#include "fuzz/fuzz_targets.h"
#include "fuzz/kit_session.h"
#include "kit/lineinput.h"

int fuzz_line_editor(const std::uint8_t* data, std::size_t size) {
    if (size < 4)
        return 0;
    testpc::TestMachine m;
    testpc::ScriptedLine line{m.host};
    fuzzkit::start_on_line(m, line);
    const int max_len = (data[0] << 8 | data[1]) % 1001;
    const int mask = data[2] & 1, upper = data[2] >> 1 & 1, auto_return = data[2] >> 2 & 1;
    const int kind = data[3];
    const int limit = (max_len & 0xFF) == 0 ? 256 : max_len & 0xFF;
    // The rest: the caller's bytes; a byte after an FF is a sysop's
    // extended key (its scan code) instead.
    for (std::size_t i = 4; i < size; ++i) {
        if (data[i] == 0xFF && i + 1 < size)
            m.host.ext_key(data[++i]);
        else
            line.send(std::string(1, static_cast<char>(data[i])));
    }
    int code = testpc::exit_code([&] {
        for (int lines = 0; lines < 64; ++lines) {
            door.input_restart = data[2] >> 3 & lines & 1;
            char* got = door_input(max_len, mask, upper, auto_return, kind);
            fuzz_expect(got == door.input_buf, "the line is the input buffer");
            std::size_t len = strnlen(door.input_buf, sizeof door.input_buf);
            fuzz_expect(len < sizeof door.input_buf, "the buffer stays terminated");
            fuzz_expect(len <= static_cast<std::size_t>(limit), "the line fits its field");
        }
    });
    fuzz_expect(code == -1 || (code >= EXIT_SYSOP_END && code <= EXIT_LOST_CARRIER), "a kit exit");
    return 0;
}
