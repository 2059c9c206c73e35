// Rows as tab-separated lines: "row", measure, result, target, verdict.
#include "bench/report.h"

#include <cstdio>

namespace {
void row(const char* measure, const char* result, const char* target, const char* verdict) {
    std::printf("row\t%s\t%s\t%s\t%s\n", measure, result, target, verdict);
    std::fflush(stdout);
}
}  // namespace

void report_row(const char* measure, const char* result, const char* target, bool met) {
    row(measure, result, target, met ? "met" : "MISSED");
}

void report_info(const char* measure, const char* result) { row(measure, result, "-", "-"); }

void report_skipped(const char* measure, const char* target, const char* why) {
    row(measure, why, target, "not run");
}
