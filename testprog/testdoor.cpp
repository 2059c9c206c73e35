// The test door: a colour test, the caller's details and a name prompt,
// showing what the kit does.
#include <cstdlib>
#include <cstring>

#include "host/host.h"
#include "kit/door.h"
#include "kit/keys.h"
#include "kit/lineinput.h"
#include "kit/output.h"

namespace {

void show_colours() {
    door_cls();
    door_puts("FIRST AN ANSI COLOUR TEST....\r\n\n");
    door_fg(1);
    door_puts("Dark Blue\r\n");
    door_fg(4);
    door_puts("Dark Red\r\n");
    door_fg(2);
    door_puts("Dark Green\r\n");
    door_fg(5);
    door_puts("Magenta\r\n");
    door_fg(6);
    door_puts("Brown\r\n");
    door_fg(15);
    door_puts("White\r\n");
    door_fg(7);
    door_puts("Grey\r\n");
    door_fg(14);
    door_puts("Yellow\r\n");
    door_fg(3);
    door_puts("Dark Cyan\r\n");
    door_fg(15);
    door_bg(1);
    door_puts("Dark Blue\r\n");
    door_bg(4);
    door_puts("Dark Red\r\n");
    door_bg(2);
    door_puts("Dark Green\r\n");
    door_bg(5);
    door_puts("Magenta\r\n");
    door_bg(6);
    door_puts("Brown\r\n");
    door_bg(0);
    door_puts("Black\r\n");
    door_fg(0);
    door_bg(7);
    door_puts("Black on grey\r\n");
    door_bg(3);
    door_puts("Black on Dark Cyan\r\n");
    door_fg(7);
    door_bg(0);
    door_pause();
}

void show_details() {
    door_cls();
    door_puts("A few of the details available about the on-line caller....\r\n\n");
    door_printf("CALLER:         %s\r\n", door.caller_name);
    door_printf("LOCATION:       %s\r\n", door.location);
    door_printf("DATE OF BIRTH:  %s\r\n", door.birth_date[0] ? door.birth_date : "<unknown>");
    door_printf("TELEPHONE:      %s\r\n", door.home_phone);
    door_printf("CONNECT:        %lu bps\r\n", static_cast<unsigned long>(door.baud));
    door_printf("SECURITY:       %d\r\n", door.security);
    door_printf("UPLOADS:        %ld\r\n", static_cast<long>(door.uploads));
    door_printf("DOWNLOADS:      %ld\r\n", static_cast<long>(door.downloads));
    door_pause();
}

void ask_name() {
    char name[100];
    door_cls();
    door_puts("Now we illustrate one of the Tandrel input functions\r\n\n\n");
    do {
        door_puts("\r\nWhat is your name? ");
        std::strncpy(name, door_input(80, 0, 0, 0, 6), sizeof name - 1);
        name[sizeof name - 1] = '\0';
        door_printf("\r\nYour name is \"%s\" is this correct? ", name);
    } while (door_input(1, 0, 0, 1, 5)[0] != 'Y');
}

void run_tests() {
    show_colours();
    show_details();
    ask_name();
    door_cls();
    door_puts("Thanks for using the Tandrel test program.\r\n");
}

}  // namespace

int main(int argc, char** argv) {
    host_start();
    std::strcpy(door.program_name, "TEST PROGRAM");
    door_init(argc > 1 ? argv[1] : "");
    std::atexit(door_shutdown);
    run_tests();
    return 0;
}
