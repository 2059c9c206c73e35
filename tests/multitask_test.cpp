// Finding a multitasker, and the release requests made for each kind.
#include "kit/multitask.h"

#include <gtest/gtest.h>

#include <vector>

#include "kit/door.h"
#include "pc/intr.h"
#include "tests/test_machine.h"

namespace {

// A host that answers the probe of one multitasker, and otherwise behaves
// as plain DOS (probes of DOS itself pass on to the machine's DOS).
class ScriptedHost : public pc::Device {
public:
    explicit ScriptedHost(int kind) : kind_(kind) {}
    void interrupt(std::uint8_t vector, pc::Regs& r) override {
        if (vector == 0x21) {
            if (kind_ == 1 && r.ax == 0x2B01 && r.cx == 0x4445 && r.dx == 0x5351) {
                r.al = 0x00;
                r.bx = 0x0205;
            } else if (kind_ == 2 && r.ah == 0xE4) {
                r.al = 0x02;
            } else if (kind_ == 3 && r.ax == 0x3000 && r.bx == 0x3000 && r.cx == 0x3000 &&
                       r.dx == 0x3000) {
                r.ax = 0x0A05;
            } else {
                dos->interrupt(vector, r);
            }
        } else if (vector == 0x15 && kind_ == 4 && r.ax == 0x1022) {
            r.bx = 0x0001;
        } else if (vector == 0x2F && kind_ == 5 && r.ax == 0x1680) {
            r.al = 0x00;
        }
    }
    pc::Device* dos = nullptr;

private:
    int kind_;
};

class MultitaskTest : public ::testing::Test {
protected:
    MultitaskTest() { door = DoorSession(); }
    ~MultitaskTest() override { door = DoorSession(); }

    void install(ScriptedHost& host) {
        host.dos = &m.pc.dos;
        for (std::uint8_t v : {0x15, 0x21, 0x2F})
            pc::set_vector(v, &host);
    }
    std::vector<std::pair<int, int>> vectors_and_ax() const {
        std::vector<std::pair<int, int>> out;
        for (const auto& r : m.log)
            out.emplace_back(r.vector, r.ax);
        return out;
    }

    testpc::TestMachine m;
};

TEST_F(MultitaskTest, EachHostIsFoundByItsOwnProbe) {
    struct Case {
        int kind;
        std::size_t probes;  // requests made before the test succeeded
    } cases[] = {{1, 1}, {2, 2}, {3, 4}, {4, 5}, {5, 6}};
    for (const Case& c : cases) {
        ScriptedHost host(c.kind);
        install(host);
        door.multitasker = 0;
        m.log.clear();
        mt_detect();
        EXPECT_EQ(door.multitasker, c.kind);
        EXPECT_EQ(m.log.size(), c.probes) << c.kind;
    }
}

TEST_F(MultitaskTest, PlainDosFindsNothingAndEachProbeKeepsTheLastAnswer) {
    door.multitasker = 0;
    mt_detect();
    EXPECT_EQ(door.multitasker, 0);
    ASSERT_EQ(m.log.size(), 6u);
    // DESQview's probe; DOS says FFh (no such date), which DoubleDOS's
    // probe still carries in AL, and so on down the list.
    EXPECT_EQ(vectors_and_ax(), (std::vector<std::pair<int, int>>{
                                    {0x21, 0x2B01}, {0x21, 0xE4FF}, {0x21, 0x3000},
                                    {0x21, 0x3000}, {0x15, 0x1022}, {0x2F, 0x1680}}));
    const auto& pcmos = m.log[3];
    EXPECT_EQ(pcmos.bx, 0x3000);
    EXPECT_EQ(pcmos.cx, 0x3000);
    EXPECT_EQ(pcmos.dx, 0x3000);
    const auto& topview = m.log[4];
    EXPECT_EQ(topview.bx, 0);
    EXPECT_EQ(topview.dx, 0x3000);  // left from the PC-MOS probe
    EXPECT_EQ(m.log[0].cx, 0x4445);
    EXPECT_EQ(m.log[0].dx, 0x5351);
}

TEST_F(MultitaskTest, NothingFoundLeavesTheFieldAlone) {
    door.multitasker = 7;
    mt_detect();
    EXPECT_EQ(door.multitasker, 7);
}

TEST_F(MultitaskTest, ReleaseRequestsForEachKindEndWithDosIdle) {
    using Calls = std::vector<std::pair<int, int>>;
    struct Case {
        std::uint16_t kind;
        Calls calls;  // (vector, AX) before the final INT 28h
    } cases[] = {
        {1, {{0x15, 0x101A}, {0x15, 0x1000}, {0x15, 0x1025}}},
        {2, {{0xF4, -1}}},
        {3, {{0x38, 0x0703}}},
        {4, {{0x15, 0x1000}}},
        {5, {{0x2F, 0x1680}}},
        {0, {}},
        {9, {}},
    };
    for (const Case& c : cases) {
        door.multitasker = c.kind;
        m.log.clear();
        mt_idle();
        Calls got;
        for (const auto& r : m.log)
            got.emplace_back(r.vector, r.vector == 0xF4 ? -1 : r.ax);
        Calls want = c.calls;
        want.emplace_back(0x28, got.empty() ? 0 : got.back().second);
        ASSERT_EQ(got.size(), want.size()) << c.kind;
        for (std::size_t i = 0; i + 1 < want.size(); ++i)
            EXPECT_EQ(got[i], want[i]) << c.kind << " call " << i;
        EXPECT_EQ(got.back().first, 0x28) << c.kind;
        if (c.kind == 3) {
            EXPECT_EQ(m.log[0].bx, 3);
            EXPECT_EQ(m.log[0].cx, 0);
            EXPECT_EQ(m.log[0].dx, 0);
        }
    }
}

TEST_F(MultitaskTest, UnderWindowsDetectionAlreadyReleasedASlice) {
    ScriptedHost host(5);
    install(host);
    mt_detect();
    ASSERT_EQ(door.multitasker, 5);
    EXPECT_EQ(m.requests(0x2F).size(), 1u);
    EXPECT_EQ(m.requests(0x2F)[0].ax, 0x1680);
}

}  // namespace
