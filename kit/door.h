// The door kit's chief header: the session record, start-up and shut-down,
// and the exit codes a door ends with.
#pragma once

#include <cstdint>
#include <ctime>

// One session's facts, shared by the kit and the door program by field name.
// Text fields hold NUL-terminated bytes; their sizes count the terminator.
struct DoorSession {
    // Caller facts (from the drop file)
    char caller_name[60] = "Unknown Caller";
    char first_name[30] = "";
    char alias[61] = "";
    char location[60] = "";
    char home_phone[20] = "";
    char data_phone[20] = "";
    char birth_date[10] = "";
    std::int16_t security = 5;
    std::int32_t uploads = 0;
    std::int32_t downloads = 0;
    std::uint8_t page_len = 24;
    std::uint8_t ansi = 0;

    // BBS and line facts
    char bbs_name[64] = "";
    char sysop_name[60] = "";
    std::uint8_t node = 1;
    std::uint8_t com_port = 0;
    std::uint32_t baud = 0;  // connect rate; 0 is a local session
    // The descriptor of the caller's connection that a DOOR32.SYS names
    // (comm type 2), or -1 when the drop file names none.
    std::int32_t comm_handle = -1;
    std::uint16_t data_bits = 0;
    // The caller's screen in characters, where a source tells it: the drop
    // file (BBSDEV.DRP, CHAIN.TXT), then, once on line, the caller's
    // pseudo-terminal or telnet window size as it changes. 0 x 0: unknown.
    std::uint16_t caller_cols = 0;
    std::uint16_t caller_rows = 0;
    // The character set the drop file says the door is to send, by its
    // IANA name ("UTF-8", "IBM437"); empty when it names none.
    char caller_charset[41] = "";

    // Time (seconds since 1970; 64 bits so that 2038 passes unnoticed)
    std::time_t time_end = 0;
    std::uint16_t time_warned = 0;
    std::time_t time_now = 0;
    std::time_t status_time = 0;
    std::uint8_t kbd_timeout_min = 2;
    std::time_t last_key_time = 0;

    // Output and input state
    char bg_code[10] = "";
    char input_buf[258] = "";
    std::uint8_t input_restart = 0;

    // Door program settings
    char program_name[25] = "";
    char log_path[133] = "BBS.LOG";

    // Local screen and environment
    std::int16_t screen_cols = 0;
    std::int16_t screen_rows = 0;
    std::uint16_t video_seg = 0;
    std::uint16_t video_off = 0;
    std::uint16_t screen_seg = 0;
    std::uint16_t local_method = 0;
    std::uint8_t status_attr = 7;
    std::uint8_t local_int29 = 0;
    std::uint16_t multitasker = 0;
};

extern DoorSession door;

// Exit codes the BBS reads back.
enum DoorExit : int {
    EXIT_SYSOP_END = 100,     // sysop pressed Alt-X
    EXIT_NO_DROP_FILE = 101,  // no drop file could be opened
    EXIT_KBD_TIMEOUT = 102,   // nobody typed within the inactivity limit
    EXIT_TIME_UP = 103,       // the session's deadline passed
    EXIT_NO_FOSSIL = 104,     // the serial driver did not answer
    EXIT_LOST_CARRIER = 105,  // carrier lost, or hung up
    EXIT_MISUSE = 1,          // the door program broke the kit's contract
};

// Brings every part of the kit up; ends the process on failure.
void door_init(const char* path);
// Exit handler: drains and releases the line, gives the console back.
void door_shutdown();
// Ends the process with `code`: the kit's one way out.
[[noreturn]] void door_exit(int code);
// set while door_shutdown runs
extern bool door_shutting_down;
// set once door_init has begun: a process starts the kit once
extern bool door_started;
