// Key input from the sysop's keyboard and the caller, the caller's cursor-key
// sequences, the sysop's hot keys, and the pause for Enter.
#include "kit/keys.h"

#include <ctime>

#include "kit/door.h"
#include "kit/fossil.h"
#include "kit/held_output.h"
#include "kit/multitask.h"
#include "kit/output.h"
#include "kit/supervise.h"
#include "pc/crt.h"
#include "pc/intr.h"
#include "pc/requests.h"

namespace {

constexpr std::uint8_t NUL = 0x00;
constexpr std::uint8_t CR = 0x0D;
constexpr std::uint8_t ESC = 0x1B;

// Scan codes of the sysop's hot keys.
constexpr std::uint8_t ALT_H = 0x23;      // hang up
constexpr std::uint8_t ALT_X = 0x2D;      // end the door
constexpr std::uint8_t ALT_MINUS = 0x82;  // a minute less
constexpr std::uint8_t ALT_EQUALS = 0x83; // a minute more

constexpr int BIOS_KEYS = 15;  // the BIOS keyboard buffer holds 15 keys

constexpr char PAUSE_PROMPT[] = "\r\nPress Enter to continue";
constexpr int PAUSE_PROMPT_CHARS = 23;  // the prompt without its line break

std::time_t inactivity_limit() { return static_cast<std::time_t>(door.kbd_timeout_min) * 60; }

// BIOS keystroke status: a local key waits (it is not taken).
bool local_key_waiting() {
    pc::Regs r;
    r.ah = pc::KEYBOARD_PEEK;
    pc::intr(pc::INT_KEYBOARD, r);
    return (r.flags & pc::ZF) == 0;
}

// DOS character input without echo: a key's character, or 0 and then its
// scan code for a key without one.
std::uint8_t local_read_byte() {
    pc::Regs r;
    r.ah = pc::DOS_READ_NO_ECHO;
    pc::intr(pc::INT_DOS, r);
    return r.al;
}

bool caller_byte_waiting() { return (carrier_check() & FOSSIL_RX_WAITING) != 0; }

// The next byte of a caller's sequence, waited for until the BIOS tick
// count moves on; false when none came, and the sequence is abandoned.
// Between looks the door sleeps until a byte comes or the tick ends.
bool next_sequence_byte(std::uint8_t& byte) {
    std::uint32_t noted = pc::bios_ticks();
    while (!caller_byte_waiting() && pc::bios_ticks() == noted)
        pc::wait_for_caller_byte(noted);
    if (!caller_byte_waiting())
        return false;
    byte = fossil_call(FOSSIL_RECEIVE, 0);
    return true;
}

// The key of the final letter of a cursor-key sequence; 0 for none.
std::uint8_t cursor_key(std::uint8_t letter) {
    switch (letter) {
    case 'A': return 0xC8;  // up
    case 'B': return 0xD0;  // down
    case 'C': return 0xCD;  // right
    case 'D': return 0xCB;  // left
    default: return 0;
    }
}

// BIOS read keystroke (waits; only called when one is there): scan << 8 | char.
std::uint16_t local_read_key() {
    pc::Regs r;
    r.ah = pc::KEYBOARD_READ;
    pc::intr(pc::INT_KEYBOARD, r);
    return r.ax;
}

// BIOS store keystroke: puts a key back at the end of the buffer.
void local_store_key(std::uint16_t key) {
    pc::Regs r;
    r.ah = pc::KEYBOARD_STORE;
    r.cx = key;
    pc::intr(pc::INT_KEYBOARD, r);
}

bool ends_the_door(std::uint16_t key) {
    std::uint8_t scan = static_cast<std::uint8_t>(key >> 8);
    return (key & 0xFF) == 0 && (scan == ALT_X || scan == ALT_H);
}

void take_away_minute() {
    std::time_t now = time_check();
    if (door.time_end - now >= 60)
        door.time_end -= 60;
    else
        door.time_end = pc::time_now();  // never before the present
}

}  // namespace

std::uint8_t door_getkey() {
    const std::time_t deadline = pc::time_now() + inactivity_limit();
    for (;;) {
        if (pc::time_now() >= deadline)
            kbd_timeout_exit();
        time_check();
        mt_idle();
        if (local_key_waiting()) {
            std::uint8_t ch = local_read_byte();
            if (ch != NUL)
                return ch;
            std::uint8_t key = sysop_key(local_read_byte());
            if (key != 0)
                return key;
            continue;
        }
        if (door.baud == 0 || !caller_byte_waiting())
            continue;
        std::uint8_t byte = fossil_call(FOSSIL_RECEIVE, 0);
        if (byte != NUL && byte != ESC)
            return byte;
        std::uint8_t key = remote_escape(byte);
        if (key != 0)
            return key;
    }
}

int door_keypressed() {
    time_check();
    mt_idle();
    if (local_key_waiting())
        return 1;
    if (door.baud != 0 && caller_byte_waiting())
        return 1;
    return 0;
}

std::uint8_t remote_escape(std::uint8_t first) {
    std::uint8_t b1 = 0, b2 = 0, b3 = 0;
    if (!next_sequence_byte(b1))
        return 0;
    if (first == NUL)
        return static_cast<std::uint8_t>(b1 | 0x80);
    if (b1 != '[')
        return 0;
    if (!next_sequence_byte(b2))
        return 0;
    if (b2 == 'K')
        return 0xD3;  // Delete
    if (b2 != '1')
        return cursor_key(b2);
    if (!next_sequence_byte(b3))
        return 0;
    return cursor_key(b3);
}

std::uint8_t sysop_key(std::uint8_t scan) {
    switch (scan) {
    case ALT_H:
        fossil_call(FOSSIL_DTR, 0);  // nothing in a local session
        door_exit(EXIT_LOST_CARRIER);
    case ALT_X:
        door_ending();  // the clear screen must not wait for ever on the caller
        door_cls();
        door_exit(EXIT_SYSOP_END);
    case ALT_MINUS:
        take_away_minute();
        break;
    case ALT_EQUALS:
        door.time_end += 60;
        break;
    default:
        break;
    }
    return 0;
}

// The buffer is read out whole and the keys that do not end the door are
// put back in their order.
void sysop_ending_keys() {
    std::uint16_t kept[2 * BIOS_KEYS];  // keys typed meanwhile join them
    int count = 0;
    while (count < 2 * BIOS_KEYS && local_key_waiting()) {
        std::uint16_t key = local_read_key();
        if (ends_the_door(key))
            sysop_key(static_cast<std::uint8_t>(key >> 8));  // does not return
        kept[count++] = key;
    }
    for (int i = 0; i < count; ++i)
        local_store_key(kept[i]);
}

void door_pause() {
    door.last_key_time = time_check();
    door_puts(PAUSE_PROMPT);
    for (;;) {
        if (time_check() - door.last_key_time >= inactivity_limit())
            kbd_timeout_exit();
        if (door_getkey() == CR)
            break;
    }
    for (int i = 0; i < PAUSE_PROMPT_CHARS; ++i)
        door_puts("\b \b");
}
