// One row of the results table. Each benchmark program prints its rows on
// standard output; bench/run gathers them and lays out the table.
#pragma once

// A measure with a target: the row says whether it was met.
void report_row(const char* measure, const char* result, const char* target, bool met);
// A measure shown for reference, without a target of its own.
void report_info(const char* measure, const char* result);
// A measure that could not be taken, and why.
void report_skipped(const char* measure, const char* target, const char* why);
