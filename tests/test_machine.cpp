// The test PC.
#include "tests/test_machine.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "pc/intr.h"

namespace testpc {

namespace {
ScriptedLine* lines[8];

void record(std::uint8_t vector, const pc::Regs& in, void* context) {
    static_cast<TestMachine*>(context)->log.push_back({vector, in.ax, in.bx, in.cx, in.dx});
}
}  // namespace

void TestHost::sleep_seconds(unsigned seconds) {
    ++sleeps;
    advance_ms(seconds * 1000ull);
}

std::time_t TestHost::time_now() {
    if (++reads_standing_ > 1'000'000)
        throw std::runtime_error("the clock was read a million times without moving: a loop spins");
    return epoch + static_cast<std::time_t>(ms / 1000);
}

// A wait moves the clock to the first thing it watches that falls due: a
// scripted key or caller's byte, a change of carrier, or its deadline. Like
// a poll on the caller's line, a wait for bytes returns at once while a
// caller's byte is there to be read, and one that sleeps out its whole time
// reports it (a wait that watches the lines only for hang-ups sleeps
// through their bytes, as a poll for a hang-up does).
bool TestHost::wait(const pc::Wait& what) {
    ++waits;
    if (what.caller_bytes)
        for (ScriptedLine* line : lines)
            if (line && line->rx_due())
                return false;
    std::uint64_t deadline = UINT64_MAX;
    if (what.second != 0)
        deadline = static_cast<std::uint64_t>(std::max<std::time_t>(what.second - epoch, 0)) * 1000;
    if (what.until_ms != 0)
        deadline = std::min(deadline, what.until_ms);
    std::uint64_t next = next_event_ms(what.keys, what.caller_bytes);
    bool woken = next != 0 && next <= deadline;
    std::uint64_t until = woken ? next : deadline;
    if (until == UINT64_MAX || until <= ms)
        return false;
    advance_ms(until - ms);
    return !woken;
}

std::uint64_t TestHost::monotonic_ms() {
    std::uint64_t now = ms;
    advance_ms(1);
    return now;
}

void TestHost::advance_ms(std::uint64_t delta) {
    ms += delta;
    if (delta != 0)
        reads_standing_ = 0;
    poll_keyboard();
}

void TestHost::key_at(std::uint64_t at_ms, std::uint8_t scan, std::uint8_t ch) {
    keys_.push_back({at_ms, scan, ch});
    poll_keyboard();
}

void TestHost::poll_keyboard() {
    if (!pc::has_machine())
        return;
    while (!keys_.empty() && keys_.front().at <= ms &&
           pc::machine().keyboard.push(keys_.front().scan, keys_.front().ch))
        keys_.pop_front();
}

std::uint64_t TestHost::next_event_ms(bool keys, bool caller_bytes) const {
    std::uint64_t next = 0;
    auto consider = [&](std::uint64_t at) {
        if (at > ms && (next == 0 || at < next))
            next = at;
    };
    if (keys && !keys_.empty())
        consider(keys_.front().at);
    for (ScriptedLine* line : lines)
        if (line)
            consider(line->next_event_ms(caller_bytes));
    return next;
}

ScriptedLine::ScriptedLine(TestHost& host) : host_(host) {
    for (ScriptedLine*& slot : lines)
        if (!slot) {
            slot = this;
            break;
        }
}

ScriptedLine::~ScriptedLine() {
    for (ScriptedLine*& slot : lines)
        if (slot == this)
            slot = nullptr;
}

long ScriptedLine::read(std::uint8_t* buf, std::size_t n) {
    std::size_t got = 0;
    while (got < n && !rx_.empty() && rx_.front().first <= host_.ms) {
        buf[got++] = rx_.front().second;
        rx_.pop_front();
    }
    if (got == 0 && !carrier())
        return -1;
    return static_cast<long>(got);
}

long ScriptedLine::write(const std::uint8_t* buf, std::size_t n) {
    if (!carrier())
        return -1;
    if (deaf_ && host_.ms >= deaf_from_ && (deaf_until_ == 0 || host_.ms < deaf_until_))
        return 0;
    sent.append(reinterpret_cast<const char*>(buf), n);
    return static_cast<long>(n);
}

bool ScriptedLine::carrier() {
    if (hung_up)
        return false;
    if (!dropping_ || host_.ms < drop_from_)
        return true;
    return drop_until_ != 0 && host_.ms >= drop_until_;
}

void ScriptedLine::send(const std::string& bytes, std::uint64_t at_ms) {
    for (char c : bytes)
        rx_.emplace_back(at_ms, static_cast<std::uint8_t>(c));
    std::stable_sort(rx_.begin(), rx_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

void ScriptedLine::drop_carrier(std::uint64_t from_ms, std::uint64_t until_ms) {
    dropping_ = true;
    drop_from_ = from_ms;
    drop_until_ = until_ms;
}

void ScriptedLine::stop_reading(std::uint64_t from_ms, std::uint64_t until_ms) {
    deaf_ = true;
    deaf_from_ = from_ms;
    deaf_until_ = until_ms;
}

std::uint64_t ScriptedLine::next_event_ms(bool bytes) const {
    std::uint64_t next = 0;
    auto consider = [&](std::uint64_t at) {
        if (at > host_.ms && (next == 0 || at < next))
            next = at;
    };
    for (const auto& [at, byte] : rx_)
        if (bytes && at > host_.ms) {
            consider(at);
            break;
        }
    if (dropping_ && carrier_wakes_waits) {
        consider(drop_from_);
        consider(drop_until_);
    }
    return next;
}

TestMachine::TestMachine() {
    pc::set_intr_trace(record, this);
}

TestMachine::~TestMachine() {
    pc::set_intr_trace(nullptr, nullptr);
}

void TestMachine::log_requests(bool on) {
    if (on)
        pc::set_intr_trace(record, this);
    else
        pc::set_intr_trace(nullptr, nullptr);
}

std::string TestMachine::row(int r) const {
    std::string text;
    for (int c = 0; c < pc.video.cols(); ++c)
        text += static_cast<char>(pc.video.char_at(r, c));
    return text;
}

std::vector<Request> TestMachine::requests(std::uint8_t vector) const {
    std::vector<Request> out;
    for (const Request& r : log)
        if (r.vector == vector)
            out.push_back(r);
    return out;
}

std::size_t TestHost::describe_line(int port, int handle, bool problems, char* out, std::size_t size) {
    described_port = port;
    described_handle = handle;
    const std::string& text = problems ? line_problems : line_text;
    std::size_t n = std::min(text.size(), size - 1);
    text.copy(out, n);
    out[n] = '\0';
    return n;
}

}  // namespace testpc
