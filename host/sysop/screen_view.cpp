// The sysop's view: video memory drawn with ncurses.
#define NCURSES_WIDECHAR 1
#include "host/sysop/screen_view.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "host/cp437.h"

namespace host {
namespace {

volatile sig_atomic_t resize_pending = 0;
struct sigaction old_winch;

void on_winch(int) { resize_pending = 1; }

// ncurses needs a UTF-8 character type to write Unicode; the environment's
// locale is used when it is UTF-8, else C.UTF-8. Only LC_CTYPE is set, so
// the door's number and time formats stay those of the C locale.
void use_utf8_locale() {
    setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    if (codeset && std::strcmp(codeset, "UTF-8") == 0)
        return;
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
        if (setlocale(LC_CTYPE, name))
            return;
}

// ncurses catches SIGINT, SIGTERM and SIGTSTP for itself when they are at
// their defaults; the door keeps its own signal policy, so they are held
// at "ignore" while the view starts and put back afterwards.
struct SignalsKeptFromCurses {
    static constexpr int signals[3] = {SIGINT, SIGTERM, SIGTSTP};
    struct sigaction saved[3];
    SignalsKeptFromCurses() {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        for (int i = 0; i < 3; ++i)
            sigaction(signals[i], &ignore, &saved[i]);
    }
    ~SignalsKeptFromCurses() {
        for (int i = 0; i < 3; ++i)
            sigaction(signals[i], &saved[i], nullptr);
    }
};

void append_capability(char* out, std::size_t size, const char* name) {
    const char* cap = tigetstr(name);
    if (cap == nullptr || cap == reinterpret_cast<const char*>(-1) || std::strstr(cap, "$<"))
        return;
    if (std::strlen(out) + std::strlen(cap) < size)
        std::strcat(out, cap);
}

// A stream of its own on the terminal for curses, which closes it; it is
// not passed on to programs the door starts.
FILE* stream_on(int fd, const char* mode) {
    int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return nullptr;
    FILE* stream = fdopen(own, mode);
    if (!stream)
        ::close(own);
    return stream;
}

// The glyph ncurses is given for each byte: one column wide, or "?".
wchar_t glyphs[256];

// Whether terminfo knows the terminal type: asked apart, because a failed
// newterm leaves memory behind.
bool terminal_known(const char* term, int fd) {
    TERMINAL* previous = cur_term;
    int error = 0;
    bool known = setupterm(term, fd, &error) == OK;
    TERMINAL* probe = set_curterm(previous);
    if (known && probe != previous)
        del_curterm(probe);
    return known;
}

void set_up_glyphs() {
    for (int b = 0; b < 256; ++b) {
        auto wc = static_cast<wchar_t>(cp437_to_unicode(static_cast<std::uint8_t>(b)));
        glyphs[b] = wcwidth(wc) == 1 ? wc : L'?';
    }
}

}  // namespace

ScreenView::~ScreenView() {
    if (screen_) {
        set_term(screen_);
        endwin();
        delscreen(screen_);
        std::fclose(static_cast<FILE*>(out_));
        std::fclose(static_cast<FILE*>(in_));
        sigaction(SIGWINCH, &old_winch, nullptr);
    }
}

void ScreenView::note_resize() { resize_pending = 1; }

bool ScreenView::open(int fd, const char* term) {
    use_utf8_locale();
    set_up_glyphs();
    if (!terminal_known(term, fd))
        return false;
    FILE* out = stream_on(fd, "w");
    FILE* in = stream_on(fd, "r");
    if (!out || !in) {
        if (out) std::fclose(out);
        if (in) std::fclose(in);
        return false;
    }
    // A resize interrupts the idle wait's poll (never restarted), so the
    // view catches up at once; other calls restart.
    struct sigaction winch = {};
    winch.sa_handler = on_winch;
    winch.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &winch, &old_winch);
    {
        SignalsKeptFromCurses kept;
        screen_ = newterm(term, out, in);
    }
    if (!screen_) {
        sigaction(SIGWINCH, &old_winch, nullptr);
        std::fclose(out);
        std::fclose(in);
        return false;
    }
    out_ = out;
    in_ = in;
    fd_ = fd;
    resize_pending = 0;
    typeahead(-1);  // never hold a redraw back because the sysop is typing
    idlok(stdscr, TRUE);
    set_up_colours();
    const char* smcup = tigetstr("smcup");
    alternate_ = smcup && smcup != reinterpret_cast<const char*>(-1) && *smcup;
    build_reset_sequence();
    all_dirty_ = true;
    cursor_shown_ = true;
    return true;
}

void ScreenView::set_up_colours() {
    colours_ = Colours::none;
    if (!has_colors() || start_color() == ERR)
        return;
    if (COLORS >= 16 && COLOR_PAIRS >= 128)
        colours_ = Colours::sixteen;
    else if (COLORS >= 8 && COLOR_PAIRS >= 64)
        colours_ = Colours::eight;
    else
        return;
    int fgs = colours_ == Colours::sixteen ? 16 : 8;
    for (int bg = 0; bg < 8; ++bg)
        for (int fg = 0; fg < fgs; ++fg) {
            short pair = pair_of(fg, bg);
            if (pair != 0)
                init_pair(pair, static_cast<short>(ansi_colour(fg) + (fg & 8)),
                          static_cast<short>(ansi_colour(bg)));
        }
}

// Pairs are numbered background by foreground; pair 0 is fixed by curses as
// grey on black, so grey on black and black on black swap places.
short ScreenView::pair_of(int fg, int bg) const {
    int fgs = colours_ == Colours::sixteen ? 16 : 8;
    int index = bg * fgs + fg;
    if (index == 7)
        return 0;
    if (index == 0)
        return 7;
    return static_cast<short>(index);
}

void ScreenView::build_reset_sequence() {
    reset_[0] = '\0';
    append_capability(reset_, sizeof reset_, "sgr0");
    append_capability(reset_, sizeof reset_, "cnorm");
    append_capability(reset_, sizeof reset_, "rmcup");
}

int ScreenView::width() const { return screen_ ? COLS : 0; }

void ScreenView::draw_cell(int row, int col, std::uint8_t ch, std::uint8_t attr) {
    int fg = attr & 0x0F, bg = attr >> 4 & 0x07;  // the blink bit is ignored
    attr_t attrs = A_NORMAL;
    short pair = 0;
    switch (colours_) {
    case Colours::sixteen:
        pair = pair_of(fg, bg);
        break;
    case Colours::eight:
        pair = pair_of(fg & 7, bg);
        if (fg & 8)
            attrs |= A_BOLD;
        break;
    case Colours::none:
        if (bg != 0)
            attrs |= A_REVERSE;
        if (fg & 8)
            attrs |= A_BOLD;
        break;
    }
    wchar_t text[2] = {glyphs[ch], L'\0'};
    cchar_t cell;
    setcchar(&cell, text, attrs, pair, nullptr);
    mvadd_wch(row, col, &cell);  // the last cell of the terminal reports ERR; it is drawn
}

void ScreenView::take_new_size() {
    resize_pending = 0;
    winsize ws = {};
    if (ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
        resizeterm(ws.ws_row, ws.ws_col);
    clearok(curscr, TRUE);
    erase();
    all_dirty_ = true;
}

void ScreenView::draw(const pc::Video& video) {
    if (!screen_)
        return;
    set_term(screen_);
    if (resize_pending)
        take_new_size();
    if (video.cols() != drawn_cols_ || video.rows() != drawn_rows_) {
        drawn_cols_ = video.cols();
        drawn_rows_ = video.rows();
        erase();
        all_dirty_ = true;
    }
    bool moved = viewport_.fit(video.rows(), video.cols(), LINES, COLS);
    moved |= viewport_.follow(video.cursor_row(), video.cursor_col());
    if (moved) {
        erase();
        all_dirty_ = true;
    }
    int cols = viewport_.shown_cols();
    std::size_t row_bytes = static_cast<std::size_t>(video.cols()) * 2;
    std::size_t left_bytes = static_cast<std::size_t>(viewport_.left()) * 2;
    for (int t = 0; t < viewport_.shown_rows(); ++t) {
        int row = viewport_.screen_row(t);
        const std::uint8_t* now = video.cells() + row * row_bytes + left_bytes;
        std::uint8_t* before = drawn_ + row * row_bytes + left_bytes;
        if (!all_dirty_ && std::memcmp(now, before, static_cast<std::size_t>(cols) * 2) == 0)
            continue;
        for (int col = 0; col < cols; ++col)
            if (all_dirty_ || now[col * 2] != before[col * 2] || now[col * 2 + 1] != before[col * 2 + 1])
                draw_cell(t, col, now[col * 2], now[col * 2 + 1]);
        std::memcpy(before, now, static_cast<std::size_t>(cols) * 2);
    }
    all_dirty_ = false;
    place_cursor(video);
    refresh();
}

void ScreenView::place_cursor(const pc::Video& video) {
    int row = 0, col = 0;
    bool inside = viewport_.on_terminal(video.cursor_row(), video.cursor_col(), row, col);
    if (inside)
        move(row, col);
    if (inside != cursor_shown_) {
        curs_set(inside ? 1 : 0);
        cursor_shown_ = inside;
    }
}

void ScreenView::close(const pc::Video& video) {
    if (!screen_)
        return;
    draw(video);
    int cols = COLS;
    BrightAs as = bright();
    endwin();
    if (alternate_)
        write_screen_coloured(fd_, video, cols, as);
    delscreen(screen_);
    screen_ = nullptr;
    std::fclose(static_cast<FILE*>(out_));
    std::fclose(static_cast<FILE*>(in_));
    out_ = in_ = nullptr;
    sigaction(SIGWINCH, &old_winch, nullptr);
}

}  // namespace host
