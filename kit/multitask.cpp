// Finding the multitasker the door runs under, and handing time slices back
// to it while the door waits for keys.
#include "kit/multitask.h"

#include "kit/door.h"
#include "pc/intr.h"
#include "pc/requests.h"

namespace {

enum Multitasker : std::uint16_t {
    MT_NONE = 0,
    MT_DESQVIEW = 1,
    MT_DOUBLEDOS = 2,
    MT_PCMOS = 3,
    MT_TOPVIEW = 4,
    MT_SLICE_RELEASE = 5,
};

// Vectors of multitaskers that no PC here answers.
constexpr std::uint8_t DOUBLEDOS_INT = 0xF4;
constexpr std::uint8_t PCMOS_INT = 0x38;

// The one register block of every detection and release request: each
// request loads only its own registers, the rest keep the last answer.
pc::Regs regs;

bool desqview() {
    regs.ax = pc::DESQVIEW_PROBE;
    regs.cx = 0x4445;  // 'DE'
    regs.dx = 0x5351;  // 'SQ'
    pc::intr(pc::INT_DOS, regs);
    return regs.al != 0xFF && regs.bx != 0;
}

bool doubledos() {
    regs.ah = pc::DOS_DOUBLEDOS;
    pc::intr(pc::INT_DOS, regs);
    return regs.al == 0x01 || regs.al == 0x02;
}

bool pcmos() {
    regs.ah = pc::DOS_VERSION;
    pc::intr(pc::INT_DOS, regs);
    std::uint16_t plain = regs.ax;
    regs.ax = regs.bx = regs.cx = regs.dx = pc::PCMOS_PROBE;
    pc::intr(pc::INT_DOS, regs);
    return regs.ax != plain;
}

bool topview() {
    regs.ax = pc::TOPVIEW_VERSION;
    regs.bx = 0;
    pc::intr(pc::INT_SYSTEM, regs);
    return regs.bx != 0;
}

bool slice_release() {
    regs.ax = pc::RELEASE_TIME_SLICE;
    pc::intr(pc::INT_MULTIPLEX, regs);
    return regs.al == 0x00;
}

void int15(std::uint16_t ax) {
    regs.ax = ax;
    pc::intr(pc::INT_SYSTEM, regs);
}

}  // namespace

void mt_detect() {
    if (desqview())
        door.multitasker = MT_DESQVIEW;
    else if (doubledos())
        door.multitasker = MT_DOUBLEDOS;
    else if (pcmos())
        door.multitasker = MT_PCMOS;
    else if (topview())
        door.multitasker = MT_TOPVIEW;
    else if (slice_release())
        door.multitasker = MT_SLICE_RELEASE;
}

void mt_idle() {
    switch (door.multitasker) {
    case MT_DESQVIEW:
        int15(pc::DESQVIEW_SWITCH_TO);
        int15(pc::DESQVIEW_PAUSE);
        int15(pc::DESQVIEW_SWITCH_BACK);
        break;
    case MT_DOUBLEDOS:
        pc::intr(DOUBLEDOS_INT, regs);
        break;
    case MT_PCMOS:
        regs.ax = pc::PCMOS_SLEEP;
        regs.bx = 3;
        regs.cx = 0;
        regs.dx = 0;
        pc::intr(PCMOS_INT, regs);
        break;
    case MT_TOPVIEW:
        int15(pc::DESQVIEW_PAUSE);
        break;
    case MT_SLICE_RELEASE:
        regs.ax = pc::RELEASE_TIME_SLICE;
        pc::intr(pc::INT_MULTIPLEX, regs);
        break;
    default:
        break;
    }
    pc::intr(pc::INT_DOS_IDLE, regs);
}
