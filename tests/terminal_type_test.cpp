// Which terminal types get UTF-8.
#include "host/line/terminal_type.h"

#include <gtest/gtest.h>

namespace {

TEST(TerminalTypeTest, XtermLikeTypesSpeakUtf8) {
    for (const char* type : {"xterm", "XTERM-256COLOR", "xterm-kitty", "vt100", "VT220", "linux",
                             "LINUX", "screen", "screen.xterm-256color", "tmux-256color"})
        EXPECT_TRUE(host::speaks_utf8(type)) << type;
}

TEST(TerminalTypeTest, AnsiBbsAndUnknownTypesKeepCp437) {
    for (const char* type : {"", "ansi", "ANSI-BBS", "syncterm", "SyncTERM", "pcansi", "vtnt",
                             "vt", "dumb", "unknown", "netrunner"})
        EXPECT_FALSE(host::speaks_utf8(type)) << type;
}

}  // namespace
