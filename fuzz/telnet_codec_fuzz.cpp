// The telnet codec: any bytes from the caller, taken in pieces of any size,
// keep the answers within their buffer; and any data the door escapes comes
// back whole when decoded, CR LF and CR NUL read as CR.
#include <string>

#include "fuzz/fuzz_targets.h"
#include "host/line/telnet_codec.h"

namespace {

// What a caller's decoder should make of data the door sent.
std::string as_read(const std::uint8_t* data, std::size_t size) {
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        out += static_cast<char>(data[i]);
        if (data[i] == '\r' && i + 1 < size && (data[i + 1] == '\n' || data[i + 1] == 0))
            ++i;
    }
    return out;
}

void decode_in_pieces(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return;
    host::TelnetCodec codec;
    codec.offer();
    std::size_t piece = data[0] % 16 + 1;
    std::uint8_t buf[16];
    for (std::size_t at = 1; at < size; at += piece) {
        std::size_t n = std::min(piece, size - at);
        std::copy(data + at, data + at + n, buf);
        std::size_t kept = codec.decode(buf, n);
        fuzz_expect(kept <= n, "decoding never adds bytes");
        std::size_t owed;
        codec.replies(&owed);
        fuzz_expect(owed <= 240, "answers fit their buffer");
        if (data[at] & 1)
            codec.replies_sent(owed);
    }
}

void round_trip(const std::uint8_t* data, std::size_t size) {
    std::string escaped(2 * size, '\0');
    auto* out = reinterpret_cast<std::uint8_t*>(escaped.data());
    escaped.resize(host::TelnetCodec::encode(data, size, out));
    host::TelnetCodec reader;
    std::size_t kept = reader.decode(reinterpret_cast<std::uint8_t*>(escaped.data()), escaped.size());
    fuzz_expect(escaped.substr(0, kept) == as_read(data, size), "escaped data decodes to itself");
}

}  // namespace

int fuzz_telnet_codec(const std::uint8_t* data, std::size_t size) {
    decode_in_pieces(data, size);
    round_trip(data, size);
    return 0;
}
