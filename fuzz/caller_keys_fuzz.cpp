// Caller keys: any bytes from the caller, arriving at moments the input
// says, read with door_getkey until nobody types any more. Every key is
// non-zero, and the session ends only by its inactivity limit.
#include "fuzz/fuzz_targets.h"
#include "fuzz/kit_session.h"
#include "kit/keys.h"

int fuzz_caller_keys(const std::uint8_t* data, std::size_t size) {
    testpc::TestMachine m;
    testpc::ScriptedLine line{m.host};
    fuzzkit::start_on_line(m, line);
    // Byte pairs: a gap in ticks before the byte, then the byte.
    std::uint64_t at = 0;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        at += data[i] % 4 * 55;
        line.send(std::string(1, static_cast<char>(data[i + 1])), at);
    }
    int code = testpc::exit_code([] {
        for (;;)
            fuzz_expect(door_getkey() != 0, "a key is never 0");
    });
    fuzz_expect(code == EXIT_KBD_TIMEOUT, "only the inactivity limit ends the wait");
    return 0;
}
