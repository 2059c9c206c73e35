// The terminal key decoder: one state a kind of sequence being read.
#include "host/sysop/key_decoder.h"


namespace host {
namespace {

constexpr std::uint8_t esc = 0x1B;

// PC scan codes of the extended keys.
constexpr PcKey f1{0x3B, 0}, f2{0x3C, 0}, f3{0x3D, 0}, f4{0x3E, 0}, f5{0x3F, 0},
    f6{0x40, 0}, f7{0x41, 0}, f8{0x42, 0}, f9{0x43, 0}, f10{0x44, 0},
    f11{0x85, 0}, f12{0x86, 0};
constexpr PcKey home{0x47, 0}, up{0x48, 0}, page_up{0x49, 0}, left{0x4B, 0},
    right{0x4D, 0}, end{0x4F, 0}, down{0x50, 0}, page_down{0x51, 0},
    insert{0x52, 0}, del{0x53, 0}, back_tab{0x0F, 0};
constexpr PcKey escape_key{0x01, esc}, enter{0x1C, '\r'}, backspace{0x0E, 0x08},
    tab{0x0F, '\t'};
constexpr PcKey none{0, 0};

// Scan codes of the US keyboard for the printable characters 20h-7Eh.
constexpr std::uint8_t ascii_scan[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //   ! " # $ % & '
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ( ) * + , - . /
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 0 1 2 3 4 5 6 7
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 8 9 : ; < = > ?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ A B C D E F G
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // H I J K L M N O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // P Q R S T U V W
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // X Y Z [ \ ] ^ _
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // ` a b c d e f g
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // h i j k l m n o
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // p q r s t u v w
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // x y z { | } ~
};

std::uint8_t scan_of(std::uint8_t printable) { return ascii_scan[printable - 0x20]; }

bool is_letter(std::uint8_t b) { return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'); }
bool is_digit(std::uint8_t b) { return b >= '0' && b <= '9'; }

// Alt with a letter, a digit of the top row, minus or equals.
PcKey alt_key(std::uint8_t b) {
    if (is_letter(b))
        return {scan_of(b), 0};
    if (b >= '1' && b <= '9')
        return {static_cast<std::uint8_t>(0x78 + b - '1'), 0};
    if (b == '0')
        return {0x81, 0};
    if (b == '-')
        return {0x82, 0};
    if (b == '=')
        return {0x83, 0};
    return none;
}

// ESC [ n ~ : the editing keys and the function keys by number.
PcKey tilde_key(int n) {
    switch (n) {
    case 1: case 7: return home;
    case 2: return insert;
    case 3: return del;
    case 4: case 8: return end;
    case 5: return page_up;
    case 6: return page_down;
    case 11: return f1;
    case 12: return f2;
    case 13: return f3;
    case 14: return f4;
    case 15: return f5;
    case 17: return f6;
    case 18: return f7;
    case 19: return f8;
    case 20: return f9;
    case 21: return f10;
    case 23: return f11;
    case 24: return f12;
    default: return none;
    }
}

// The final byte shared by CSI and SS3 forms: cursor keys, Home, End, F1-F4.
PcKey cursor_or_pf_key(std::uint8_t b) {
    switch (b) {
    case 'A': return up;
    case 'B': return down;
    case 'C': return right;
    case 'D': return left;
    case 'H': return home;
    case 'F': return end;
    case 'P': return f1;
    case 'Q': return f2;
    case 'R': return f3;
    case 'S': return f4;
    default: return none;
    }
}

// ESC O and a keypad key in application mode.
PcKey keypad_key(std::uint8_t b) {
    static constexpr std::uint8_t digit_scan[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B,
                                                    0x4C, 0x4D, 0x47, 0x48, 0x49};
    if (b >= 'p' && b <= 'y')
        return {digit_scan[b - 'p'], static_cast<std::uint8_t>('0' + b - 'p')};
    switch (b) {
    case 'M': return enter;
    case 'j': return {0x37, '*'};
    case 'k': return {0x4E, '+'};
    case 'l': return {0x33, ','};
    case 'm': return {0x4A, '-'};
    case 'n': return {0x53, '.'};
    case 'o': return {0x35, '/'};
    case 'X': return {0x0D, '='};
    default: return none;
    }
}

void add_key(PcKeys& out, PcKey k) {
    if (!(k == none))
        out.add(k);
}

}  // namespace

PcKeys KeyDecoder::feed(std::uint8_t byte) {
    PcKeys out;
    switch (state_) {
    case State::ground: ground(byte, out); break;
    case State::escape: escape(byte, out); break;
    case State::csi: csi(byte, out); break;
    case State::csi_bracket:
        state_ = State::ground;
        if (byte >= 'A' && byte <= 'E')
            out.add({static_cast<std::uint8_t>(f1.scan + byte - 'A'), 0});
        else if (byte < 0x20 || byte >= 0x7F)
            ground(byte, out);
        break;
    case State::ss3: ss3(byte, out); break;
    case State::utf8: utf8(byte, out); break;
    }
    return out;
}

PcKeys KeyDecoder::timeout() {
    PcKeys out;
    if (state_ == State::escape)
        out.add(escape_key);
    else if (state_ == State::ss3 && length_ == 0)
        out.add(alt_key('O'));
    state_ = State::ground;
    return out;
}

void KeyDecoder::start(State state) {
    state_ = state;
    length_ = 0;
    param_ = 0;
    first_field_ = true;
    bad_ = false;
}

void KeyDecoder::ground(std::uint8_t byte, PcKeys& out) {
    if (byte == esc)
        start(State::escape);
    else if (byte == '\r' || byte == '\n')
        out.add(enter);
    else if (byte == 0x7F || byte == 0x08)
        out.add(backspace);
    else if (byte == '\t')
        out.add(tab);
    else if (byte == 0x00)
        out.add({0x03, 0});  // Ctrl-2 / Ctrl-Space
    else if (byte < 0x1B)
        out.add({scan_of(static_cast<std::uint8_t>('a' + byte - 1)), byte});  // Ctrl-letter
    else if (byte < 0x20)
        out.add({scan_of(static_cast<std::uint8_t>(byte + 0x40)), byte});  // Ctrl-\ ] ^ _
    else if (byte < 0x7F)
        out.add({scan_of(byte), byte});
    else
        start_utf8(byte);
}

void KeyDecoder::escape(std::uint8_t byte, PcKeys& out) {
    if (byte == esc) {  // Escape pressed twice: the first is a key of its own
        out.add(escape_key);
        start(State::escape);
    } else if (byte == '[') {
        start(State::csi);
    } else if (byte == 'O') {
        start(State::ss3);
    } else {
        state_ = State::ground;
        add_key(out, alt_key(byte));
    }
}

// Digits and semicolons of a CSI or SS3 sequence; false for any other byte.
bool KeyDecoder::parameter(std::uint8_t byte) {
    if (is_digit(byte)) {
        // No key has a number above 999: once past it the number is not
        // taken further, so any run of digits keeps it small.
        if (first_field_ && !bad_)
            param_ = param_ * 10 + (byte - '0');
        if (param_ > 999)
            bad_ = true;
    } else if (byte == ';') {
        first_field_ = false;  // a modifier follows: the plain key is kept
    } else {
        return false;
    }
    count_byte();
    return true;
}

// Only whether a byte came matters, so the count stops early.
void KeyDecoder::count_byte() {
    if (length_ < 2)
        ++length_;
}

void KeyDecoder::csi(std::uint8_t byte, PcKeys& out) {
    if (byte == '[' && length_ == 0) {  // the Linux console's F1-F5
        state_ = State::csi_bracket;
        return;
    }
    if (parameter(byte))
        return;
    if (byte >= 0x20 && byte <= 0x3F) {  // private markers, intermediates
        bad_ = true;
        count_byte();
        return;
    }
    state_ = State::ground;
    if (byte >= 0x40 && byte <= 0x7E) {
        if (!bad_)
            add_key(out, byte == '~' ? tilde_key(param_) : csi_key(byte));
        return;
    }
    ground(byte, out);  // a byte that ends the sequence unfinished
}

PcKey KeyDecoder::csi_key(std::uint8_t final_byte) const {
    if (final_byte == 'Z')
        return back_tab;
    return cursor_or_pf_key(final_byte);
}

void KeyDecoder::ss3(std::uint8_t byte, PcKeys& out) {
    if (parameter(byte))
        return;
    state_ = State::ground;
    if (byte >= 0x40 && byte <= 0x7E) {
        PcKey k = cursor_or_pf_key(byte);
        add_key(out, k == none ? keypad_key(byte) : k);
        return;
    }
    ground(byte, out);
}

void KeyDecoder::start_utf8(std::uint8_t byte) {
    if (reader_.start(byte))  // not the start of a character: dropped
        state_ = State::utf8;
}

void KeyDecoder::utf8(std::uint8_t byte, PcKeys& out) {
    std::uint8_t ch;
    if (!reader_.add(byte, &ch)) {  // cut short: the character is dropped
        state_ = State::ground;
        ground(byte, out);
        return;
    }
    if (reader_.busy())
        return;
    state_ = State::ground;
    if (ch)
        out.add({0, ch});
}

}  // namespace host
