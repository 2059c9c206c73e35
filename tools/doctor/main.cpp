// tandrel-doctor [DROPFILE]: run where a door would run, it says which drop
// file a door would find and what it says, which line the caller is on,
// and what looks wrong, in plain words. It reads with the kit's own
// readers and never takes the line: the terminal is left as it is.
#include <cstdio>
#include <cstring>
#include <string>

#include "host/line/lines.h"
#include "kit/door.h"
#include "kit/dropfile.h"
#include "kit/report.h"
#include "pc/machine.h"
#include "tools/doctor/doctor_host.h"

namespace {

constexpr std::size_t kReportSize = 8192;

const char kUsage[] =
    "Usage: tandrel-doctor [DROPFILE]\n"
    "Says what a door started here, with the same environment and the same\n"
    "arguments, would find: its drop file and what it says, the caller's line,\n"
    "and what looks wrong. It exits with 0 when nothing looks wrong, else 1.\n"
    "A door writes the same report to the file TANDREL_REPORT names.\n";

// What the door would say while it looks (a setting it cannot use, a drop
// file that is no file) is wrong too: each line an item of the report's
// last section.
void add_said(std::string& report, const std::string& said) {
    const std::string nothing = "\nNothing looks wrong.\n";
    std::size_t at = report.find(nothing);
    if (at != std::string::npos)
        report.replace(at, nothing.size(), "\nWhat looks wrong\n");
    std::size_t from = 0;
    while ((from = said.find_first_not_of('\n', from)) != std::string::npos) {
        std::size_t end = said.find('\n', from);
        report += "  - The door says: " + said.substr(from, end - from) + "\n";
        from = end;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 || (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))) {
        std::fputs(kUsage, argc == 2 ? stdout : stderr);
        return argc == 2 ? 0 : 2;
    }
    const char* path = argc == 2 ? argv[1] : "";
    doctor::DoctorHost host;
    pc::Machine machine(host);
    char error[256] = "";
    if (!host::attach_lines(machine.fossil, error, sizeof error))
        host.line_error = error;

    read_drop_file(path);
    static char text[kReportSize];
    door_report(path, text, sizeof text);
    std::string report = text;
    if (host.said.find_first_not_of('\n') != std::string::npos)
        add_said(report, host.said);
    std::fputs(report.c_str(), stdout);
    return report.find("\nNothing looks wrong.\n") == std::string::npos ? 1 : 0;
}
