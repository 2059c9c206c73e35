// A pseudo-terminal for tests of what is drawn on, and read from, a
// terminal: the test holds the terminal side (`terminal`), a thread reads
// everything written to it, and the test types into it as a sysop would.
#pragma once

#include <termios.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace testpty {

class PseudoTerminal {
public:
    PseudoTerminal(int rows, int cols);
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // The descriptor a program draws on and reads keys from.
    int terminal() const { return slave_; }

    // Everything written to the terminal since the last call, up to a mark
    // written after it (so nothing still on its way is missed).
    std::string take_output();
    // Types bytes as if on the keyboard; waits until they can be read.
    void type(const std::string& bytes);
    // Types bytes without waiting, for a program that is reading them.
    void type_now(const std::string& bytes);
    // Changes the window size as a terminal emulator would.
    void resize(int rows, int cols);
    termios modes() const;

private:
    void read_loop();

    int master_ = -1;
    int slave_ = -1;
    int stop_[2] = {-1, -1};
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string received_;
};

}  // namespace testpty
