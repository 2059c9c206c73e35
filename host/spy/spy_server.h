// The door's side of the spy: a Unix socket on which the sysop's viewers
// connect from any terminal. Each is told who the door serves; one that
// attaches gets the local screen as it changes and may type local keys,
// as the sysop's own terminal would. When the door ends, attached viewers
// are told how.
//
// The door never waits for a viewer: every send is non-blocking, a viewer
// that is behind gets the newest screen once it reads again, and one that
// has taken nothing for `stall_limit_ms` is dropped. While nobody watches,
// the listening socket only sits in the idle wait.
//
// A host owns one SpyServer: start() once, poll_fds() and after_wait() in
// its idle wait, publish() when the door is about to wait, screen_touched()
// as the door writes, poll_keys() with the local keyboard, finish() at exit.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <string>

#include "host/sysop/key_decoder.h"
#include "host/spy/spy_protocol.h"
#include "pc/keyboard.h"
#include "pc/session_facts.h"
#include "pc/video.h"

namespace host {

class SpyServer {
public:
    static constexpr int max_viewers = 8;
    // The most descriptors poll_fds() gives: the listener and each viewer.
    static constexpr int max_poll_fds = max_viewers + 1;
    static constexpr std::uint64_t stall_limit_ms = 5000;
    // The pace of screen updates while text flows, as on the sysop's terminal.
    static constexpr std::uint64_t update_interval_ms = 33;
    // How long the end of the door may wait for viewers to take the report.
    static constexpr int end_wait_ms = 1000;

    SpyServer() = default;
    ~SpyServer();
    SpyServer(const SpyServer&) = delete;
    SpyServer& operator=(const SpyServer&) = delete;

    // Listens on the door's socket in `folder` (which must be checked
    // already); `owner` is the user whose viewers are let in, besides root.
    // False, with the reason in `error`, when it can not.
    bool start(const std::string& folder, uid_t owner, const pc::SessionFacts* facts,
               const pc::Video& video, pc::Keyboard& keyboard, std::string& error);
    bool listening() const { return listen_fd_ >= 0; }
    const std::string& path() const { return path_; }
    int viewer_count() const;

    // The descriptors the idle wait should watch; returns how many it
    // stored in `fds` (room for max_poll_fds).
    int poll_fds(pollfd* fds) const;
    // After the wait: serves what `fds` (as poll_fds gave them, with their
    // results) say is ready. `now` is the wall clock, for the minutes left.
    void after_wait(const pollfd* fds, int n, std::uint64_t now_ms, std::time_t now);
    // Takes new viewers and their requests, without waiting.
    void serve(std::uint64_t now_ms, std::time_t now);
    // The door writes text: viewers are served when the pace allows.
    void screen_touched(std::uint64_t now_ms, std::time_t now);
    // Sends the screen to attached viewers if it changed since the last send.
    void publish(std::uint64_t now_ms);
    // Moves viewers' keys into the BIOS buffer, reading more when there is room.
    void poll_keys();

    // Sends the last screen and the end to attached viewers, closes every
    // socket and removes the socket file. Later calls do nothing.
    void finish(const spy::End& end);
    // From a signal handler: tells attached viewers the door was killed by
    // `sig`, and removes the socket file. Async-signal-safe.
    static void emergency_end(int sig);

private:
    struct Viewer {
        int fd = -1;
        bool attached = false;
        std::uint64_t sent = 0;      // the screen generation it last got
        bool behind = false;         // its last send found no room
        std::uint64_t behind_since = 0;
    };

    void accept_viewers(std::time_t now);
    // Requests, keys and screens of the viewers already taken.
    void serve_viewers(std::uint64_t now_ms);
    void welcome(int fd, std::time_t now);
    void read_requests(Viewer& viewer);
    bool read_keys(Viewer& viewer);
    void send_screen(Viewer& viewer, std::uint64_t now_ms);
    void drop_stalled(std::uint64_t now_ms);
    void drop(Viewer& viewer);
    void push_pending();
    bool screen_changed();
    void send_end(const spy::End& end);
    void note_attached();
    spy::Facts facts_now(std::time_t now) const;

    int listen_fd_ = -1;
    std::string path_;
    pid_t owner_pid_ = 0;
    uid_t owner_ = 0;
    const pc::SessionFacts* facts_ = nullptr;
    const pc::Video* video_ = nullptr;
    pc::Keyboard* keyboard_ = nullptr;
    Viewer viewers_[max_viewers];
    std::uint64_t generation_ = 0;   // counts the screens that differ
    std::uint64_t last_update_ms_ = 0;
    bool listener_polled_ = false;  // by a wait, since the screen last served
    int connected_ = 0;  // viewers_ with a descriptor
    std::size_t screen_size_ = 0;
    // Read only as far as written (screen_size_), so left unset: a door
    // nobody watches never touches their 32 KB.
    std::uint8_t screen_[spy::max_message];
    std::uint8_t scratch_[spy::max_message];
    PcKey pending_[spy::max_keys] = {};
    int pending_count_ = 0;
};

}  // namespace host
