// The sysop key decoder: any bytes from the terminal, with the escape wait
// running out wherever the input says (FF 00; FF FF is the byte FF).
#include "fuzz/fuzz_targets.h"
#include "host/sysop/key_decoder.h"

int fuzz_key_decoder(const std::uint8_t* data, std::size_t size) {
    host::KeyDecoder decoder;
    for (std::size_t i = 0; i < size; ++i) {
        host::PcKeys keys;
        if (data[i] == 0xFF && i + 1 < size && data[i + 1] == 0x00) {
            keys = decoder.timeout();
            fuzz_expect(!decoder.waiting(), "no wait is due after a timeout");
            ++i;
        } else {
            if (data[i] == 0xFF && i + 1 < size)
                ++i;
            keys = decoder.feed(data[i]);
        }
        fuzz_expect(keys.count >= 0 && keys.count <= 2, "at most two keys a byte");
        for (int k = 0; k < keys.count; ++k)
            fuzz_expect(keys.key[k].scan != 0 || keys.key[k].ch != 0, "a key is never empty");
    }
    return 0;
}
