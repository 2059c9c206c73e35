// The line input editor: field kinds, echo, backspace, full fields, masking,
// the restart request and the editor's own inactivity limit.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "kit/door.h"
#include "kit/keys.h"
#include "kit/lineinput.h"
#include "kit/local/window.h"
#include "pc/crt.h"
#include "pc/intr.h"
#include "tests/case_name.h"
#include "tests/kit_session.h"
#include "tests/test_machine.h"

namespace {

using testpc::exit_code;

// An on-line session: the caller types, and what the editor echoes is what
// it hands the driver to send.
class LineInputTest : public ::testing::Test {
protected:
    LineInputTest() {
        kittest::start_session(3600);
        door.baud = 2400;
        m.pc.fossil.attach(0, &line);
    }
    ~LineInputTest() override { m.pc.fossil.attach(0, nullptr); }

    std::string echoed() const {
        std::string sent;
        for (const testpc::Request& r : m.requests(0x14))
            if ((r.ax >> 8) == 0x0B)
                sent += static_cast<char>(r.ax & 0xFF);
        return sent;
    }

    testpc::TestMachine m;
    testpc::ScriptedLine line{m.host};
};

struct EditCase {
    const char* name;
    int kind, max_len, mask, upper, auto_return;
    std::string keys;  // as the caller sends them, all at once
    std::string echo;
    std::string text;
};

void PrintTo(const EditCase& c, std::ostream* os) {
    *os << c.name << ": kind " << c.kind << ", max " << c.max_len << ", mask " << c.mask
        << ", upper " << c.upper << ", auto return " << c.auto_return << ", keys "
        << ::testing::PrintToString(c.keys) << " echo " << ::testing::PrintToString(c.echo)
        << " text " << ::testing::PrintToString(c.text);
}

class EditTableTest : public LineInputTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditTableTest, EchoesAndReturns) {
    const EditCase& c = GetParam();
    line.send(c.keys);
    std::string text = door_input(c.max_len, c.mask, c.upper, c.auto_return, c.kind);
    EXPECT_EQ(echoed(), c.echo);
    EXPECT_EQ(text, c.text);
}

const std::string rub = "\b \b";
const std::string up_key = "\x1b[A";
const std::string del = "\x7f";

INSTANTIATE_TEST_SUITE_P(
    Kinds, EditTableTest,
    ::testing::Values(
        // kind 6: names
        EditCase{"NameSecondSpaceRefused", 6, 80, 0, 0, 0, "john  smith\r", "John Smith", "John Smith"},
        EditCase{"NameApostropheRefused", 6, 80, 0, 0, 0, "o'neil\r", "Oneil", "Oneil"},
        EditCase{"NameHyphenStartsAWord", 6, 80, 0, 0, 0, "mary-ann\r", "Mary-Ann", "Mary-Ann"},
        EditCase{"NameCapitalsLowered", 6, 80, 0, 0, 0, "ANNE\r", "Anne", "Anne"},
        EditCase{"NameLeadingSpaceRefused", 6, 80, 0, 0, 0, " bob\r", "Bob", "Bob"},
        EditCase{"NameDotStartsAWord", 6, 80, 0, 0, 0, "j.r\r", "J.R", "J.R"},
        EditCase{"NameSpaceAgainAfterItsErased", 6, 80, 0, 0, 0, "a \b b\r", "A " + rub + " B", "A B"},
        EditCase{"NameUpperHasNoLastingEffect", 6, 80, 0, 1, 0, "john\r", "John", "John"},
        // kind 7: street addresses
        EditCase{"Street", 7, 80, 0, 0, 0, "12 main st\r", "12 Main St", "12 Main St"},
        EditCase{"StreetLeadingSpaceAndPunctuationRefused", 7, 80, 0, 0, 0, " 1 elm.\r", "1 Elm", "1 Elm"},
        // kind 5: yes or no
        EditCase{"YesReturnsAtOnce", 5, 1, 0, 0, 1, "y", "Y", "Y"},
        EditCase{"OtherLettersRefused", 5, 1, 0, 0, 1, "xn", "N", "N"},
        EditCase{"EnterAloneIsEmpty", 5, 1, 0, 0, 1, "\r", "", ""},
        // the simple kinds
        EditCase{"Printable", 1, 80, 0, 0, 0, "a b~!\r", "a b~!", "a b~!"},
        EditCase{"Letters", 2, 80, 0, 0, 0, "ab1 c.\r", "ab c", "ab c"},
        EditCase{"Digits", 3, 80, 0, 0, 0, "a1b2 \r", "12", "12"},
        EditCase{"LettersDigitsSpace", 4, 80, 0, 0, 0, "a-1 b\r", "a1 b", "a1 b"},
        EditCase{"FirstMadeCapital", 10, 80, 0, 0, 0, "hello world\r", "Hello world", "Hello world"},
        EditCase{"UpperFlag", 1, 80, 0, 1, 0, "abc\r", "ABC", "ABC"},
        EditCase{"HighBytesRefusedByPrintable", 1, 80, 0, 0, 0, "a\xe9\r", "a", "a"},
        // kinds 8 and 9: separators shown, not stored
        EditCase{"Phone", 8, 80, 0, 0, 0, "1234567890\r", "123-456-7890", "1234567890"},
        EditCase{"PhoneBackspaceAfterThird", 8, 80, 0, 0, 0, "123\b4\r", "123-" + rub + rub + "4-", "124"},
        EditCase{"PhoneBackspaceAfterSixthAndSeventh", 8, 80, 0, 0, 0, "1234567\b\b\r",
                 "123-456-7" + rub + rub + rub, "12345"},
        EditCase{"Date", 9, 80, 0, 0, 0, "120599\r", "12/05/99", "120599"},
        EditCase{"DateBackspaceAfterSecond", 9, 80, 0, 0, 0, "12\b3\r", "12/" + rub + rub + "3/", "13"},
        EditCase{"DateBackspaceAfterFourth", 9, 80, 0, 0, 0, "1205\b\r", "12/05/" + rub + rub, "120"},
        // backspace
        EditCase{"BackspaceOnEmptyLineSendsNothing", 1, 80, 0, 0, 0, "\b\bab\b\r", "ab" + rub, "a"},
        // the full field
        EditCase{"FullFieldDropsTheRest", 1, 3, 0, 0, 0, "abcd\r", "abc", "abc"},
        EditCase{"FullFieldStillErases", 1, 3, 0, 0, 0, "abcd\bx\r", "abc" + rub + "x", "abx"},
        EditCase{"AutoReturnOnTheThird", 1, 3, 0, 0, 1, "abcd", "abc", "abc"},
        EditCase{"NoLimitMeans256", 1, 0, 0, 0, 1, std::string(300, 'q'), std::string(256, 'q'),
                 std::string(256, 'q')},
        EditCase{"OnlyTheLowByteOfTheLengthCounts", 1, 256 + 2, 0, 0, 1, "abc", "ab", "ab"},
        // masking
        EditCase{"Masked", 1, 80, 1, 0, 0, "abc\b\r", "..." + rub, "ab"},
        EditCase{"MaskedPhoneKeepsItsSeparators", 8, 80, 1, 0, 0, "1234567\r", "...-...-.", "1234567"},
        // DEL and cursor keys: refused by kinds 1 to 10, stored by others
        EditCase{"DelRefusedByKind1", 1, 80, 0, 0, 0, "a" + del + "\r", "a", "a"},
        EditCase{"DelRefusedByKind10", 10, 80, 0, 0, 0, "a" + del + "\r", "A", "A"},
        EditCase{"CursorKeyRefusedByKind1", 1, 80, 0, 0, 0, "a" + up_key + "\r", "a", "a"},
        EditCase{"CursorKeyRefusedByKind6", 6, 80, 0, 0, 0, "a" + up_key + "\r", "A", "A"},
        EditCase{"CursorKeyStoredByKind0", 0, 80, 0, 0, 0, "a" + up_key + del + "\r",
                 "a\xc8\x7f", "a\xc8\x7f"},
        EditCase{"AnyKeyStoredByKind11", 11, 80, 0, 0, 0, "a\x01\x1b[K\r", "a\x01\xd3", "a\x01\xd3"}),
    testcase::name<EditCase>);

// Kinds 1 to 10 refuse DEL and the cursor keys alike.
TEST_F(LineInputTest, EveryKindUpToTenRefusesDelAndCursorKeys) {
    for (int kind = 1; kind <= 10; ++kind) {
        line.send(del + up_key + "\x1b[B\x1b[K\r");
        EXPECT_STREQ(door_input(80, 0, 0, 0, kind), "") << "kind " << kind;
    }
    EXPECT_EQ(echoed(), "");
}

TEST_F(LineInputTest, EachCallStartsWithAnEmptyBuffer) {
    line.send("abcdef\r");
    door_input(80, 0, 0, 0, 1);
    line.send("x\r");
    door_input(80, 0, 0, 0, 1);
    EXPECT_EQ(std::string(door.input_buf, 8), std::string("x\0\0\0\0\0\0\0", 8));
}

TEST_F(LineInputTest, RestartDropsTheKeyThatFindsIt) {
    door.input_restart = 1;
    line.send("ab\r");
    EXPECT_STREQ(door_input(80, 0, 0, 0, 1), "b");
    EXPECT_EQ(echoed(), "b");
    EXPECT_EQ(door.input_restart, 0);
}

TEST_F(LineInputTest, RefusedKeysLeaveTheRestartPending) {
    door.input_restart = 1;
    line.send("1a\r");
    EXPECT_STREQ(door_input(80, 0, 0, 0, 2), "");
    EXPECT_EQ(door.input_restart, 0);
}

TEST_F(LineInputTest, RestartPendingAtEnterStartsTheLineOver) {
    door.input_restart = 1;
    line.send("\rok\r");
    EXPECT_STREQ(door_input(80, 0, 0, 0, 1), "ok");
    EXPECT_EQ(door.input_restart, 0);
}

// The door program asks for a restart at a set moment of the clock; the
// request log goes on as the test machine keeps it.
struct RestartAt {
    testpc::TestMachine* m;
    std::uint64_t at_ms;
};

void restart_when_due(std::uint8_t vector, const pc::Regs& in, void* context) {
    auto* due = static_cast<RestartAt*>(context);
    due->m->log.push_back({vector, in.ax, in.bx, in.cx, in.dx});
    if (due->at_ms != 0 && due->m->host.ms >= due->at_ms) {
        door.input_restart = 1;
        due->at_ms = 0;
    }
}

TEST_F(LineInputTest, RestartFoundByAKeyOnAFullFieldEmptiesIt) {
    RestartAt due{&m, 5'000};
    pc::set_intr_trace(restart_when_due, &due);
    line.send("abc", 0);
    line.send("d", 6'000);  // finds the field full and the request pending
    line.send("xy\r", 7'000);
    EXPECT_STREQ(door_input(3, 0, 0, 0, 1), "xy");
    EXPECT_EQ(echoed(), "abcxy");  // nothing is written when the line starts over
    pc::set_intr_trace(nullptr, nullptr);
}

TEST_F(LineInputTest, EditorLimitCountsFromTheLastStoredCharacter) {
    door.kbd_timeout_min = 1;
    line.send("1", 0);
    line.send("a", 30'000);
    line.send("b", 50'000);
    line.send("c", 59'000);
    line.send("d", 70'000);  // each door_getkey call alone would wait on
    EXPECT_EQ(exit_code([] { door_input(80, 0, 0, 0, 3); }), EXIT_KBD_TIMEOUT);
    EXPECT_EQ(m.host.ms, 70'000u);
}

TEST_F(LineInputTest, EnterTooLateAfterRefusedKeysEndsTheSession) {
    door.kbd_timeout_min = 1;
    line.send("1", 0);
    line.send("a", 40'000);
    line.send("\r", 70'000);
    EXPECT_EQ(exit_code([] { door_input(80, 0, 0, 0, 3); }), EXIT_KBD_TIMEOUT);
}

TEST_F(LineInputTest, StoredCharactersKeepTheLineAlive) {
    door.kbd_timeout_min = 1;
    line.send("1", 0);
    line.send("2", 40'000);
    line.send("3", 90'000);
    line.send("\r", 140'000);
    EXPECT_STREQ(door_input(80, 0, 0, 0, 3), "123");
}

TEST_F(LineInputTest, NoInactivityAllowedEndsAtOnce) {
    door.kbd_timeout_min = 0;
    line.send("1\r");
    EXPECT_EQ(exit_code([] { door_input(80, 0, 0, 0, 3); }), EXIT_KBD_TIMEOUT);
}

TEST_F(LineInputTest, PendingRestartHoldsOffTheEditorsLimit) {
    door.kbd_timeout_min = 1;
    door.input_restart = 1;
    line.send("a", 50'000);
    line.send("b", 100'000);  // refused: the request stays pending
    line.send("1", 140'000);  // carries out the restart and is dropped
    line.send("2\r", 150'000);
    EXPECT_STREQ(door_input(80, 0, 0, 0, 3), "2");
}

}  // namespace
