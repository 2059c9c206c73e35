// The sysop's side of the door on Linux: the local screen drawn on the
// sysop's terminal and the local keyboard read from it, or, with no such
// terminal (a headless run), the door's standard output copied as plain text
// to standard error for the BBS's log. Also the screen dump at exit.
//
// A host owns one SysopConsole: start() once the machine exists, then
// key_fd() and wait_limit_ms() in its idle wait, poll_keys(),
// screen_touched(), going_idle() and stdout_written() from the machine's
// calls, and finish() at exit.
#pragma once

#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/sysop/key_decoder.h"
#include "host/sysop/plain_text.h"
#include "host/sysop/screen_view.h"
#include "pc/keyboard.h"
#include "pc/video.h"

namespace host {

struct SysopConsoleConfig {
    // The BBS gave the door's standard input and output to the caller.
    bool stdio_is_caller_line = false;
    int terminal_fd = 1;          // the sysop's terminal, when it is one
    int keyboard_fd = 0;          // its keys, when it is the same terminal
    int log_fd = 2;               // where a headless run copies standard output
    std::string term;             // terminal type; empty for $TERM
    std::string dump_path;        // the screen dump at exit; empty for none
};

class SysopConsole {
public:
    // The redraw pace while text flows: about 30 a second.
    static constexpr std::uint64_t redraw_interval_ms = 33;

    // The configuration for this process: TANDREL_SCREEN_DUMP and the
    // standard descriptors.
    static SysopConsoleConfig config_from_environment(bool stdio_is_caller_line);

    SysopConsole() = default;
    ~SysopConsole() { finish(); }
    SysopConsole(const SysopConsole&) = delete;
    SysopConsole& operator=(const SysopConsole&) = delete;

    // Looks for the sysop's terminal; when it is there, starts the view on
    // it and puts its keyboard into raw mode.
    void start(const SysopConsoleConfig& config, const pc::Video& video, pc::Keyboard& keyboard);
    bool has_terminal() const { return view_.is_open(); }

    // The descriptor that typed keys arrive on, or -1.
    int key_fd() const { return key_fd_; }
    // The longest the idle wait may last so that a lone Escape is told from
    // an Alt key in time; -1 when there is no such limit.
    int wait_limit_ms(std::uint64_t now_ms) const;
    // Moves typed keys into the BIOS buffer, without waiting. Keys that do
    // not fit stay here (and in the terminal) until there is room.
    void poll_keys(std::uint64_t now_ms);

    // The door writes text: the view redraws when its pace allows.
    void screen_touched(std::uint64_t now_ms);
    // The door is about to wait: the view is brought up to date.
    void going_idle(std::uint64_t now_ms);
    // What the door wrote to its standard output.
    void stdout_written(const char* text, std::size_t n);
    // The door's next standard output goes elsewhere on the screen: in a
    // headless run, it starts a line of its own.
    void stdout_moved();

    // At exit: writes the screen dump, leaves the last screen in the
    // terminal and gives the terminal back. Later calls do nothing.
    void finish();

    // Gives the sysop's terminal back from a signal handler: its modes, the
    // reset sequence, and the last screen. Async-signal-safe.
    static void emergency_restore();

private:
    bool open_keyboard(const SysopConsoleConfig& config);
    void set_raw_mode();
    void push_pending();
    void write_dump();
    void write_log(const std::string& text);

    const pc::Video* video_ = nullptr;
    pc::Keyboard* keyboard_ = nullptr;
    ScreenView view_;
    KeyDecoder decoder_;
    PlainText plain_;
    std::string plain_out_;
    std::string dump_path_;
    int log_fd_ = 2;
    int key_fd_ = -1;
    bool own_key_fd_ = false;
    bool raw_ = false;
    termios saved_modes_ = {};
    bool started_ = false;
    bool finished_ = false;
    std::uint64_t escape_deadline_ = 0;
    std::uint64_t last_draw_ms_ = 0;
    bool drawn_once_ = false;
    PcKey pending_[32] = {};
    int pending_count_ = 0;
};

}  // namespace host
