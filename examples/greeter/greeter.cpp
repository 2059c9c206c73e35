// Greeter: a small door on the Tandrel kit. It greets the caller in a box,
// offers a menu, tells the time left and keeps a guest log.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/host.h"
#include "kit/door.h"
#include "kit/keys.h"
#include "kit/lineinput.h"
#include "kit/log.h"
#include "kit/output.h"
#include "kit/supervise.h"

namespace {

// Colours in PC order.
constexpr int BLUE = 1;
constexpr int GREY = 7;
constexpr int LIGHT_CYAN = 11;
constexpr int YELLOW = 14;
constexpr int WHITE = 15;

// The double-line box of the PC character set (code page 437).
constexpr char BOX_TOP_LEFT = '\xC9';
constexpr char BOX_TOP_RIGHT = '\xBB';
constexpr char BOX_BOTTOM_LEFT = '\xC8';
constexpr char BOX_BOTTOM_RIGHT = '\xBC';
constexpr char BOX_ACROSS = '\xCD';
constexpr char BOX_DOWN = '\xBA';

constexpr int BOX_WIDTH = 40;

void box_edge(char left, char right) {
    door_putc(left);
    for (int i = 0; i < BOX_WIDTH - 2; ++i)
        door_putc(BOX_ACROSS);
    door_putc(right);
    door_puts("\r\n");
}

// `text` centred in a box BOX_WIDTH columns wide, yellow on blue.
void boxed_title(const char* text) {
    int inside = BOX_WIDTH - 2;
    int len = static_cast<int>(std::strlen(text));
    int left = (inside - len) / 2;
    door_fg(YELLOW);
    door_bg(BLUE);
    box_edge(BOX_TOP_LEFT, BOX_TOP_RIGHT);
    door_printf("%c%*s%s%*s%c", BOX_DOWN, left, "", text, inside - len - left, "", BOX_DOWN);
    door_puts("\r\n");
    box_edge(BOX_BOTTOM_LEFT, BOX_BOTTOM_RIGHT);
    door_bg(0);
}

void menu_item(char key, const char* text) {
    door_fg(LIGHT_CYAN);
    door_printf("  [%c] ", key);
    door_fg(GREY);
    door_printf("%s\r\n", text);
}

void show_menu() {
    door_cls();
    boxed_title("THE GREETER");
    door_fg(WHITE);
    door_printf("\r\nWelcome, %s of %s.\r\n\r\n", door.first_name, door.location);
    menu_item('T', "Time left");
    menu_item('G', "Sign the guest log");
    menu_item('Q', "Quit to the BBS");
    door_fg(WHITE);
    door_puts("\r\nYour choice: ");
}

void show_time_left() {
    long minutes = static_cast<long>((door.time_end - time_check()) / 60);
    door_printf("\r\n\r\nYou have %ld minutes left today.\r\n", minutes);
    door_pause();
}

void sign_guest_log() {
    door_puts("\r\n\r\nA line for the guest log: ");
    const char* text = door_input(50, 0, 0, 0, 10);
    if (text[0] != '\0') {
        char line[120];
        std::snprintf(line, sizeof line, "Guest %s: %s", door.caller_name, text);
        door_log(line);
        door_puts("\r\nThank you, it is written.\r\n");
    }
    door_pause();
}

char upper(std::uint8_t key) {
    return key >= 'a' && key <= 'z' ? static_cast<char>(key - 'a' + 'A') : static_cast<char>(key);
}

}  // namespace

int main(int argc, char** argv) {
    host_start();
    std::strcpy(door.program_name, "THE GREETER");
    door_init(argc > 1 ? argv[1] : "");
    std::atexit(door_shutdown);
    for (;;) {
        show_menu();
        switch (upper(door_getkey())) {
        case 'T':
            show_time_left();
            break;
        case 'G':
            sign_guest_log();
            break;
        case 'Q':
            door_puts("\r\n\r\nFarewell, and call again.\r\n");
            return 0;
        default:
            break;
        }
    }
}
