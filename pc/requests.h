// The PC's interrupt vectors and the function numbers (AH) each device
// answers: the one place they are numbered, for the devices that dispatch
// them and the kit that asks.
#pragma once

#include <cstdint>

namespace pc {

enum Vector : std::uint8_t {
    INT_VIDEO = 0x10,         // BIOS video
    INT_FOSSIL = 0x14,        // the FOSSIL serial driver
    INT_SYSTEM = 0x15,        // BIOS system services (TopView, DESQview)
    INT_KEYBOARD = 0x16,      // BIOS keyboard
    INT_DOS = 0x21,           // DOS functions
    INT_DOS_IDLE = 0x28,      // DOS idle: the door waits here
    INT_FAST_CONSOLE = 0x29,  // DOS fast console output of AL
    INT_MULTIPLEX = 0x2F,     // multiplex (Windows' time-slice release)
};

enum VideoFunction : std::uint8_t {
    VIDEO_SET_CURSOR = 0x02,   // DH row, DL column
    VIDEO_READ_CURSOR = 0x03,  // DH row, DL column back
    VIDEO_SCROLL_UP = 0x06,    // AL lines, BH fill attribute, CX..DX corners
    VIDEO_READ_CELL = 0x08,    // AL character, AH attribute at the cursor
    VIDEO_WRITE_CELLS = 0x09,  // AL character, BL attribute, CX times
    VIDEO_GET_MODE = 0x0F,     // AL mode, AH columns
    VIDEO_CHAR_GEN = 0x11,     // AL a CharGenFunction
};

enum KeyboardFunction : std::uint8_t {
    KEYBOARD_READ = 0x00,   // waits; AH scan code, AL character
    KEYBOARD_PEEK = 0x01,   // ZF clear and AX the key when one waits
    KEYBOARD_STORE = 0x05,  // CH scan code, CL character; AL 1 when full
};

enum DosFunction : std::uint8_t {
    DOS_DISPLAY_OUTPUT = 0x02,  // DL to the console
    DOS_READ_NO_ECHO = 0x08,    // AL a character, 0 then the scan code
    DOS_SET_DATE = 0x2B,        // also the DESQview probe
    DOS_VERSION = 0x30,
    DOS_BREAK_CHECK = 0x33,     // AL a GetOrSet, DL the flag
    DOS_IOCTL = 0x44,           // AL a GetOrSet of device information, BX the handle
    DOS_DOUBLEDOS = 0xE4,       // the DoubleDOS probe
};

// AL of the DOS functions that read or change a setting.
enum GetOrSet : std::uint8_t {
    DOS_GET = 0x00,
    DOS_SET = 0x01,
};

// AL of VIDEO_CHAR_GEN.
enum CharGenFunction : std::uint8_t {
    CHAR_GEN_FONT_INFO = 0x30,  // DL the last row
};

// The multitaskers' own requests (AX), which no PC here answers: the kit
// asks them to find its multitasker and to give back its time slice.
enum MultitaskerRequest : std::uint16_t {
    DESQVIEW_PROBE = 0x2B01,        // INT 21h (a date no DOS sets), CX 'DE', DX 'SQ'
    PCMOS_PROBE = 0x3000,           // INT 21h (DOS version), BX CX DX the same
    DESQVIEW_SWITCH_TO = 0x101A,    // INT 15h: onto DESQview's stack
    DESQVIEW_PAUSE = 0x1000,        // INT 15h: give up the slice (also TopView's)
    DESQVIEW_SWITCH_BACK = 0x1025,  // INT 15h: back onto the program's stack
    TOPVIEW_VERSION = 0x1022,       // INT 15h: BX non-zero under TopView
    RELEASE_TIME_SLICE = 0x1680,    // INT 2Fh: AL 0 when released
    PCMOS_SLEEP = 0x0703,           // PC-MOS's vector: BX the ticks
};

enum FossilFunction : std::uint8_t {
    FOSSIL_SET_RATE = 0x00,
    FOSSIL_SEND_WAIT = 0x01,  // AL, waiting for room
    FOSSIL_RECEIVE = 0x02,    // AL a received character
    FOSSIL_STATUS = 0x03,     // AH line status, AL bit 7 carrier
    FOSSIL_INIT = 0x04,       // AX 1954h when a driver is there
    FOSSIL_DEINIT = 0x05,
    FOSSIL_DTR = 0x06,        // AL 0 lowers DTR
    FOSSIL_PURGE_INPUT = 0x0A,
    FOSSIL_TRANSMIT = 0x0B,   // AL without waiting: AX 1 taken, 0 full
    FOSSIL_PEEK = 0x0C,
    FOSSIL_BREAK_CHECK = 0x10,
    FOSSIL_WATCHDOG = 0x14,   // AL 1 on
    FOSSIL_BIND_HANDLE = 0x1F,  // this driver's own: the line is descriptor BX
};

}  // namespace pc
