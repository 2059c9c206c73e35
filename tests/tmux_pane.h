// A real terminal for end-to-end tests: one command in a pane of a private
// tmux server. Every pane has a server of its own, on a socket in a fresh
// directory, so a test never meets another test's server, not even one
// that is still going away. The waits are on events (output from the pane,
// a channel the command signals when it ends), each with a deadline that a
// loaded machine meets with room to spare; nothing sleeps for a fixed time.
#pragma once

#include <string>

namespace e2e {

// `text` as one word for the shell, whatever it holds.
std::string shell_quote(const std::string& text);
// Runs a shell command and returns what it printed on standard output.
std::string run(const std::string& command);

class TmuxPane {
public:
    static constexpr int default_timeout_ms = 60000;

    // Whether tmux is installed.
    static bool available();

    TmuxPane();
    ~TmuxPane();
    TmuxPane(const TmuxPane&) = delete;
    TmuxPane& operator=(const TmuxPane&) = delete;

    // Runs the shell command line `command` in a pane of cols x rows with
    // no status bar. When the command ends the pane stays as it was.
    void start(const std::string& command, int cols = 80, int rows = 25);

    // What the pane shows, row after row; with colours, its SGR sequences.
    std::string screen(bool colours = false) const;
    // Types keys, named as send-keys names them ("M-x", "Enter", "abc").
    void keys(const std::string& keys) const;

    // Waits until the pane shows `text`; false when the time runs out.
    bool wait_for(const std::string& text, int timeout_ms = default_timeout_ms) const;
    // Waits until the command has ended; false when the time runs out.
    bool wait_ended(int timeout_ms = default_timeout_ms) const;

    // Runs one tmux command line on this pane's server; what it printed.
    std::string tmux(const std::string& args) const;

private:
    std::string command(const std::string& args) const;
    void drain_output() const;

    std::string dir_;
    int output_fd_ = -1;  // the pane's output, copied by pipe-pane
};

}  // namespace e2e
