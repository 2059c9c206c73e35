// The standard-output-to-log filter.
#include "host/sysop/plain_text.h"

#include "host/cp437.h"

namespace host {

void PlainText::feed(const char* text, std::size_t n, std::string& out) {
    for (std::size_t i = 0; i < n; ++i) {
        auto b = static_cast<unsigned char>(text[i]);
        if (state_ == State::escape) {  // ESC [ starts a CSI; ESC and one byte ends
            state_ = b == '[' ? State::csi : State::text;
            continue;
        }
        if (state_ == State::csi) {
            if (b >= 0x40 && b <= 0x7E)
                state_ = State::text;
            continue;
        }
        if (b == 0x1B) {
            state_ = State::escape;
        } else if (b == '\r' || b == '\n') {
            if (line_open_)
                out += '\n';
            line_open_ = false;
        } else if (b == '\t') {
            out += '\t';
            line_open_ = true;
        } else if (b != 0x00 && b != 0x07 && b != 0x08) {
            // Characters, and other control bytes as the PC shows them (04h
            // is a diamond), in UTF-8.
            char utf8[4];
            out.append(utf8, cp437_to_utf8(b, utf8));
            line_open_ = true;
        }
    }
}

void PlainText::end_line(std::string& out) {
    if (line_open_)
        out += '\n';
    line_open_ = false;
}

void PlainText::finish(std::string& out) {
    end_line(out);
    state_ = State::text;
}

}  // namespace host
