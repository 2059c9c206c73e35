// The door's spy socket and its viewers.
#include "host/spy/spy_server.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "host/spy/peer_check.h"
#include "host/spy/spy_folder.h"

namespace host {

namespace {

constexpr int send_flags = MSG_DONTWAIT | MSG_NOSIGNAL;

// What a signal handler needs to tell viewers and remove the socket, kept
// where it can reach it without locks or allocation.
struct Emergency {
    volatile sig_atomic_t armed = 0;
    pid_t owner = 0;
    char path[sizeof(sockaddr_un::sun_path)] = {};
    volatile int attached[SpyServer::max_viewers] = {};
};

Emergency emergency;

void send_message(int fd, const std::uint8_t* message, std::size_t n) {
    (void)::send(fd, message, n, send_flags);
}

void refuse(int fd, const char* why) {
    std::uint8_t message[128];
    message[0] = spy::refused_kind;
    std::size_t n = std::min(std::strlen(why), sizeof message - 1);
    std::memcpy(message + 1, why, n);
    send_message(fd, message, n + 1);
    ::close(fd);
}

// A socket file left by an earlier process with the same number is
// removed; anything else of that name is left alone (bind then fails).
void remove_stale_socket(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
        ::unlink(path.c_str());
}

}  // namespace

SpyServer::~SpyServer() {
    for (Viewer& v : viewers_)
        if (v.fd >= 0)
            ::close(v.fd);
    if (listen_fd_ >= 0)
        ::close(listen_fd_);
}

bool SpyServer::start(const std::string& folder, uid_t owner, const pc::SessionFacts* facts,
                      const pc::Video& video, pc::Keyboard& keyboard, std::string& error) {
    facts_ = facts;
    video_ = &video;
    keyboard_ = &keyboard;
    owner_ = owner;
    owner_pid_ = getpid();
    int node = facts && facts->node ? *facts->node : 0;
    path_ = folder + "/" + spy_socket_name(node, owner_pid_);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (path_.size() >= sizeof address.sun_path) {
        error = "the socket's path is too long: " + path_;
        return false;
    }
    std::memcpy(address.sun_path, path_.c_str(), path_.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("no socket: ") + std::strerror(errno);
        return false;
    }
    remove_stale_socket(path_);
    // The folder is the user's own and closed to others, so the moment
    // between bind and chmod exposes nothing.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(path_.c_str(), 0600) != 0 || ::listen(fd, max_viewers) != 0) {
        error = "could not listen on " + path_ + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    listen_fd_ = fd;
    std::memcpy(emergency.path, path_.c_str(), path_.size() + 1);
    for (volatile int& a : emergency.attached)
        a = -1;
    emergency.owner = owner_pid_;
    emergency.armed = 1;
    return true;
}

int SpyServer::viewer_count() const { return connected_; }

// Attached viewers are read only while there is room for their keys, so a
// door with a full keyboard is not woken again and again by them.
int SpyServer::poll_fds(pollfd* fds) const {
    if (listen_fd_ < 0)
        return 0;
    int n = 0;
    fds[n++] = {listen_fd_, POLLIN, 0};
    for (const Viewer& v : viewers_) {
        if (v.fd < 0)
            continue;
        short events = 0;
        if (!v.attached || pending_count_ == 0)
            events |= POLLIN;
        if (v.behind)
            events |= POLLOUT;
        fds[n++] = {v.fd, events, 0};
    }
    return n;
}

void SpyServer::after_wait(const pollfd* fds, int n, std::uint64_t now_ms, std::time_t now) {
    listener_polled_ = n > 0;
    bool ready = std::any_of(fds, fds + n, [](const pollfd& p) { return p.revents != 0; });
    if (ready)
        serve(now_ms, now);
    else
        drop_stalled(now_ms);
}

void SpyServer::serve(std::uint64_t now_ms, std::time_t now) {
    if (listen_fd_ < 0)
        return;
    accept_viewers(now);
    serve_viewers(now_ms);
}

void SpyServer::serve_viewers(std::uint64_t now_ms) {
    for (Viewer& v : viewers_)
        if (v.fd >= 0 && !v.attached)
            read_requests(v);
    push_pending();
    poll_keys();
    publish(now_ms);
}

void SpyServer::screen_touched(std::uint64_t now_ms, std::time_t now) {
    if (listen_fd_ < 0 || now_ms - last_update_ms_ < update_interval_ms)
        return;
    last_update_ms_ = now_ms;
    // A door that waits has the listener looked at by each wait; one that
    // only draws takes new viewers here.
    if (listener_polled_)
        listener_polled_ = false;
    else
        accept_viewers(now);
    serve_viewers(now_ms);
}

void SpyServer::accept_viewers(std::time_t now) {
    for (;;) {
        int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;  // none waiting (or an error that the next wait retries)
        uid_t user;
        if (!peer_user(fd, user) || !user_may_watch(user, owner_)) {
            refuse(fd, "this door belongs to another user");
            continue;
        }
        welcome(fd, now);
    }
}

void SpyServer::welcome(int fd, std::time_t now) {
    Viewer* slot = std::find_if(std::begin(viewers_), std::end(viewers_),
                                [](const Viewer& v) { return v.fd < 0; });
    if (slot == std::end(viewers_)) {
        refuse(fd, "too many viewers are watching this door");
        return;
    }
    *slot = Viewer{};
    slot->fd = fd;
    ++connected_;
    std::uint8_t message[spy::facts_size];
    send_message(fd, message, spy::encode_facts(facts_now(now), message));
}

// Before attaching, a viewer may only ask to attach; it may also just
// leave, having read the facts.
void SpyServer::read_requests(Viewer& viewer) {
    std::uint8_t message[16];
    ssize_t n = ::recv(viewer.fd, message, sizeof message, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    if (n == 1 && message[0] == spy::attach_kind) {
        viewer.attached = true;
        viewer.sent = generation_ - 1;  // the screen goes out at once
        screen_size_ = 0;               // and is taken afresh
        note_attached();
        return;
    }
    drop(viewer);
}

void SpyServer::poll_keys() {
    if (connected_ == 0 && pending_count_ == 0)
        return;  // the door's every key check comes here: nobody watches
    push_pending();
    if (pending_count_ > 0)
        return;
    for (Viewer& v : viewers_)
        if (v.fd >= 0 && v.attached && pending_count_ == 0)
            read_keys(v);
    push_pending();
}

// Reads one message of keys; false when the viewer has gone. Only key
// bytes are taken from a viewer: anything else ends its connection.
bool SpyServer::read_keys(Viewer& viewer) {
    std::uint8_t message[1 + 2 * spy::max_keys + 1];
    ssize_t n = ::recv(viewer.fd, message, sizeof message, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return true;
    PcKey keys[spy::max_keys];
    int count = n > 0 ? spy::decode_keys(message, static_cast<std::size_t>(n), keys) : -1;
    if (count < 0) {
        drop(viewer);
        return false;
    }
    for (int i = 0; i < count; ++i)
        if (keys[i].scan != 0 || keys[i].ch != 0)  // a key is never nothing
            pending_[pending_count_++] = keys[i];
    return true;
}

void SpyServer::push_pending() {
    int taken = 0;
    while (taken < pending_count_ && keyboard_->push(pending_[taken].scan, pending_[taken].ch))
        ++taken;
    std::memmove(pending_, pending_ + taken,
                 sizeof(PcKey) * static_cast<std::size_t>(pending_count_ - taken));
    pending_count_ -= taken;
}

bool SpyServer::screen_changed() {
    std::size_t n = spy::encode_screen(*video_, scratch_);
    if (n == screen_size_ && std::memcmp(scratch_, screen_, n) == 0)
        return false;
    std::memcpy(screen_, scratch_, n);
    screen_size_ = n;
    return true;
}

void SpyServer::publish(std::uint64_t now_ms) {
    if (connected_ == 0)
        return;
    bool anyone = std::any_of(std::begin(viewers_), std::end(viewers_),
                              [](const Viewer& v) { return v.fd >= 0 && v.attached; });
    if (!anyone)
        return;
    if (screen_changed())
        ++generation_;
    for (Viewer& v : viewers_)
        if (v.fd >= 0 && v.attached && v.sent != generation_)
            send_screen(v, now_ms);
    drop_stalled(now_ms);
}

void SpyServer::send_screen(Viewer& viewer, std::uint64_t now_ms) {
    if (::send(viewer.fd, screen_, screen_size_, send_flags) >= 0) {
        viewer.sent = generation_;
        viewer.behind = false;
        return;
    }
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        drop(viewer);
        return;
    }
    if (!viewer.behind) {
        viewer.behind = true;
        viewer.behind_since = now_ms;
    }
}

void SpyServer::drop_stalled(std::uint64_t now_ms) {
    if (connected_ == 0)
        return;
    for (Viewer& v : viewers_)
        if (v.fd >= 0 && v.behind && now_ms - v.behind_since >= stall_limit_ms)
            drop(v);
}

void SpyServer::drop(Viewer& viewer) {
    ::close(viewer.fd);
    viewer = Viewer{};
    --connected_;
    note_attached();
}

void SpyServer::note_attached() {
    for (int i = 0; i < max_viewers; ++i)
        emergency.attached[i] = viewers_[i].attached ? viewers_[i].fd : -1;
}

spy::Facts SpyServer::facts_now(std::time_t now) const {
    spy::Facts facts;
    facts.pid = static_cast<std::int32_t>(owner_pid_);
    if (!facts_)
        return facts;
    if (facts_->node)
        facts.node = *facts_->node;
    if (facts_->baud)
        facts.on_line = *facts_->baud != 0;
    if (facts_->time_end) {
        // As the status line counts them: truncated towards zero.
        std::time_t minutes = (*facts_->time_end - now) / 60;
        constexpr std::time_t most = std::numeric_limits<std::int32_t>::max();
        facts.minutes_left = static_cast<std::int32_t>(std::clamp(minutes, -most, most));
    }
    if (facts_->caller_name)
        std::snprintf(facts.caller_name, sizeof facts.caller_name, "%s", facts_->caller_name);
    if (facts_->program_name)
        std::snprintf(facts.program_name, sizeof facts.program_name, "%s", facts_->program_name);
    return facts;
}

// The last screen and the end go to every attached viewer; one that has no
// room is given a little time, so a viewer that is only slow still hears.
void SpyServer::send_end(const spy::End& end) {
    std::uint8_t message[spy::end_size];
    std::size_t size = spy::encode_end(end, message);
    if (std::any_of(std::begin(viewers_), std::end(viewers_),
                    [](const Viewer& v) { return v.fd >= 0 && v.attached; }) &&
        screen_changed())
        ++generation_;
    bool told[max_viewers] = {};
    std::uint64_t waited = 0;
    for (;;) {
        pollfd waiting[max_viewers];
        int n = 0;
        for (int i = 0; i < max_viewers; ++i) {
            Viewer& v = viewers_[i];
            if (v.fd < 0 || !v.attached || told[i])
                continue;
            if (v.sent != generation_ && ::send(v.fd, screen_, screen_size_, send_flags) >= 0)
                v.sent = generation_;
            if (v.sent == generation_ && ::send(v.fd, message, size, send_flags) >= 0)
                told[i] = true;
            else
                waiting[n++] = {v.fd, POLLOUT, 0};
        }
        if (n == 0 || waited >= end_wait_ms)
            return;
        timespec before, after;
        clock_gettime(CLOCK_MONOTONIC, &before);
        ::poll(waiting, static_cast<nfds_t>(n), static_cast<int>(end_wait_ms - waited));
        clock_gettime(CLOCK_MONOTONIC, &after);
        waited += static_cast<std::uint64_t>((after.tv_sec - before.tv_sec) * 1000 +
                                             (after.tv_nsec - before.tv_nsec) / 1000000) + 1;
    }
}

void SpyServer::finish(const spy::End& end) {
    if (listen_fd_ < 0)
        return;
    emergency.armed = 0;
    // A child forked by the door leaves the door's socket to the door.
    bool own = getpid() == owner_pid_;
    if (own)
        send_end(end);
    for (Viewer& v : viewers_)
        if (v.fd >= 0) {
            ::close(v.fd);
            v = Viewer{};
            --connected_;
        }
    ::close(listen_fd_);
    listen_fd_ = -1;
    if (own)
        ::unlink(path_.c_str());
}

void SpyServer::emergency_end(int sig) {
    if (!emergency.armed || getpid() != emergency.owner)
        return;
    emergency.armed = 0;
    std::uint8_t message[spy::end_size];
    std::size_t size = spy::encode_end({true, sig}, message);
    for (volatile int& fd : emergency.attached)
        if (fd >= 0)
            send_message(fd, message, size);
    ::unlink(emergency.path);
}

}  // namespace host
