// Finding the drop file and choosing its reader: by the name a path gives,
// or by looking for each layout's name in the current folder.
#include "kit/dropfile.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "kit/door.h"
#include "kit/drop/readers.h"
#include "kit/drop/text_file.h"
#include "kit/report.h"
#include "pc/crt.h"
#include "pc/files.h"

DropFileFacts drop_file;

namespace {

using drop::Read;
using drop::kWorkSize;

struct Layout {
    DropLayout id;
    const char* name;
    Read (*read)(const char* name);
};

// In the order the current folder is searched.
constexpr Layout kLayouts[] = {
    {DROP_DOOR_SYS, "DOOR.SYS", drop::read_door_sys_file},
    {DROP_DORINFO, "DORINFOn.DEF", drop::read_dorinfo},
    {DROP_DOOR32, "DOOR32.SYS", drop::read_door32},
    {DROP_CHAIN_TXT, "CHAIN.TXT", drop::read_chain_txt},
    {DROP_SFDOORS, "SFDOORS.DAT", drop::read_sfdoors},
    {DROP_CALLINFO, "CALLINFO.BBS", drop::read_callinfo},
    {DROP_TRIBBS, "TRIBBS.SYS", drop::read_tribbs},
    {DROP_BBSDEV, "BBSDEV.DRP", drop::read_bbsdev},
};

const Layout& layout(DropLayout id) {
    for (const Layout& l : kLayouts)
        if (l.id == id)
            return l;
    return kLayouts[0];
}

const char* base_name(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// The layout a path's file name names, in any case; DOOR.SYS (tried, then
// DORINFOn.DEF) for any other name.
const Layout& layout_named(const char* path) {
    for (const Layout& l : kLayouts)
        if (l.id != DROP_DORINFO && strcasecmp(base_name(path), l.name) == 0)
            return l;
    return kLayouts[0];
}

// Reads `name` with the reader, and notes what was read.
Read read_as(const Layout& l, const char* name) {
    drop_file.quirks = 0;
    drop_file.writer[0] = '\0';
    drop_file.local_mark[0] = '\0';
    drop_file.rate_written = 0;
    Read result = l.read(name);
    if (result != Read::missing) {
        drop_file.layout = result == Read::done ? l.id : DROP_NONE;
        std::snprintf(drop_file.path, sizeof drop_file.path, "%s", name);
    }
    return result;
}

// Reads the first spelling of `name` in the current folder that opens: as
// given, in lower case, then in any other case (Door.Sys). A name that does
// not fit the work buffer is not opened at all, never cut.
Read read_any_case(const Layout& l, const char* name) {
    if (std::strlen(name) >= kWorkSize)
        return Read::missing;
    Read result = read_as(l, name);
    if (result != Read::missing)
        return result;
    char lower[kWorkSize];
    std::size_t i = 0;
    for (; name[i]; ++i)
        lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    lower[i] = '\0';
    result = read_as(l, lower);
    if (result != Read::missing)
        return result;
    char spelling[kWorkSize];
    for (int n = 0; pc::other_case(name, n, spelling, sizeof spelling); ++n) {
        if (std::strcmp(spelling, lower) == 0)
            continue;
        result = read_as(l, spelling);
        if (result != Read::missing) {
            drop_file.quirks |= QUIRK_MIXED_CASE_NAME;
            return result;
        }
    }
    return Read::missing;
}

// DORINFOn.DEF for the node: DORINFO12.DEF, and for nodes 10 to 36 also
// the one-character name that QuickBBS, RemoteAccess and ENiGMA write
// (DORINFO0.DEF for node 10, then DORINFOA.DEF to DORINFOZ.DEF).
bool dorinfo_letter_name(char* name, std::size_t size) {
    unsigned node = door.node;
    if (node < 10 || node > 36)
        return false;
    std::snprintf(name, size, "DORINFO%c.DEF", node == 10 ? '0' : static_cast<char>('A' + node - 11));
    return true;
}

Read read_default_dorinfo() {
    char name[kWorkSize];
    std::snprintf(name, sizeof name, "DORINFO%hu.DEF", static_cast<unsigned short>(door.node));
    Read result = read_any_case(layout(DROP_DORINFO), name);
    if (result == Read::missing && dorinfo_letter_name(name, sizeof name)) {
        result = read_any_case(layout(DROP_DORINFO), name);
        if (result == Read::done)
            drop_file.quirks |= QUIRK_DORINFO_NODE_LETTER;
    }
    return result;
}

// A reading that gives up part-way, or a file refused, leaves nothing in
// the record: what start-up put there stays.
Read read_or_restore(const Layout& l, const char* name, bool any_case) {
    const DoorSession before = door;
    Read result = any_case ? read_any_case(l, name) : read_as(l, name);
    if (result == Read::short_file || result == Read::refused)
        door = before;
    return result;
}

// A path names its layout; any other name is DOOR.SYS, then DORINFOn.DEF.
bool read_named(const char* path) {
    const Layout& l = layout_named(path);
    if (std::strlen(path) >= kWorkSize)
        return false;
    Read result = read_or_restore(l, path, false);
    if (l.id == DROP_DOOR_SYS && result == Read::short_file)
        result = read_as(layout(DROP_DORINFO), path);
    return result == Read::done;
}

// $BBSDEV_DRP, then each layout's name in the current folder. A file that
// is found but refused ends the search: another name found after it would
// be some other session's.
bool read_default() {
    const char* env = std::getenv("BBSDEV_DRP");
    if (env && *env && std::strlen(env) < kWorkSize) {
        Read result = read_or_restore(layout(DROP_BBSDEV), env, false);
        if (result != Read::missing)
            return result == Read::done;
    }
    for (const Layout& l : kLayouts) {
        const DoorSession before = door;
        Read result = l.id == DROP_DORINFO ? read_default_dorinfo() : read_any_case(l, l.name);
        if (result == Read::short_file || result == Read::refused)
            door = before;
        if (result == Read::done || result == Read::refused)
            return result == Read::done;
    }
    return false;
}

// The BBS may give the node in TANDREL_NODE (1 to 255), which names the
// DORINFOn.DEF to look for. Anything else is reported and left unused.
void take_node_setting() {
    const char* value = std::getenv("TANDREL_NODE");
    if (!value || !*value)
        return;
    char* end;
    long n = std::strtol(value, &end, 10);
    if (*end || n < 1 || n > 255 || !std::isdigit(static_cast<unsigned char>(value[0]))) {
        char message[96];
        std::snprintf(message, sizeof message, "\nTANDREL_NODE=\"%.40s\" is not a node number (1 to 255)",
                      value);
        pc::stdout_puts(message);
        return;
    }
    door.node = static_cast<std::uint8_t>(n);
}

// The default names, as the search tries them: "DOOR.SYS, DORINFO1.DEF, ...".
void default_names(char* out, std::size_t size) {
    std::size_t len = 0;
    out[0] = '\0';
    for (const Layout& l : kLayouts) {
        char name[40];
        std::snprintf(name, sizeof name, "%s", l.name);
        if (l.id == DROP_DORINFO) {
            char letter[16];
            char alternative[20] = "";
            if (dorinfo_letter_name(letter, sizeof letter))
                std::snprintf(alternative, sizeof alternative, " or %s", letter);
            std::snprintf(name, sizeof name, "DORINFO%hu.DEF%s", static_cast<unsigned short>(door.node),
                          alternative);
        }
        const char* sep = len == 0 ? "" : &l == &kLayouts[std::size(kLayouts) - 1] ? " and " : ", ";
        len += static_cast<std::size_t>(std::snprintf(out + len, len < size ? size - len : 0, "%s%s", sep, name));
        if (len >= size)
            return;
    }
}

}  // namespace

const char* drop_layout_name(DropLayout id) { return id == DROP_NONE ? "none" : layout(id).name; }

const char* drop_quirk_text(DropQuirk quirk) {
    switch (quirk) {
    case QUIRK_SECONDS_FOR_MINUTES: return "seconds, not minutes, on DOOR32.SYS line 9 (WWIV)";
    case QUIRK_EMULATION_AS_TEXT: return "the emulation as a word on DOOR32.SYS line 10 (Maximus)";
    case QUIRK_DORINFO_NODE_LETTER: return "DORINFOn.DEF named with one character for a node of 10 and up";
    case QUIRK_MIXED_CASE_NAME: return "the file's name in mixed case";
    case QUIRK_NO_BIRTH_DATE_LINE: return "TRIBBS.SYS without its birth-date line";
    case QUIRK_BYTE_ORDER_MARK: return "a byte-order mark before BBSDEV.DRP line 1";
    }
    return "";
}

int read_door_sys(const char* path) {
    drop::forget_refusals();
    Read result = *path ? read_as(kLayouts[0], path) : read_any_case(kLayouts[0], "DOOR.SYS");
    return result == Read::done ? 1 : 0;
}

bool read_drop_file(const char* path) {
    take_node_setting();
    drop::forget_refusals();
    drop_file = DropFileFacts{};
    return *path ? read_named(path) : read_default();
}

void drop_file_sought(const char* path, char* out, std::size_t size) {
    if (*path) {
        std::snprintf(out, size, "Tried the drop file named on the command line: %.170s", path);
        return;
    }
    char names[200];
    default_names(names, sizeof names);
    char folder[200];
    pc::current_folder(folder, sizeof folder);
    const char* env = std::getenv("BBSDEV_DRP");
    if (env && *env)
        std::snprintf(out, size, "Tried $BBSDEV_DRP (%.170s), then %s, in any case, in %s", env, names, folder);
    else
        std::snprintf(out, size, "Tried %s, in any case, in %s", names, folder);
}

void load_drop_file(const char* path) {
    if (read_drop_file(path))
        return;
    door_report_if_asked(path);
    char text[600];
    if (drop_file.refusal[0]) {
        std::snprintf(text, sizeof text, "\n%s", drop_file.refusal);
        pc::stdout_puts(text);
    }
    text[0] = '\n';
    drop_file_sought(path, text + 1, sizeof text - 1);
    pc::stdout_puts(text);
    pc::stdout_puts("\nCouldn't open drop file");
    door_exit(EXIT_NO_DROP_FILE);
}
