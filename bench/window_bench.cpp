// The local window, headless: nanoseconds per character through win_puts
// and the console driver under it, with Google Benchmark. Each iteration
// writes one 1 KB text; the table gets one row per benchmark.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "bench/report.h"
#include "host/linux_host.h"
#include "kit/local/window.h"
#include "pc/machine.h"

namespace {

constexpr std::size_t piece_size = 1024;

host::LinuxHost linux_host;
pc::Machine machine{linux_host};

// 1 KB of 60-column lines of letters.
std::string plain_text() {
    std::string text;
    for (unsigned n = 0; text.size() < piece_size; ++n) {
        for (unsigned c = 0; c < 58; ++c)
            text += static_cast<char>('a' + (n + c) % 26);
        text += "\r\n";
    }
    text.resize(piece_size);
    return text;
}

// 1 KB of coloured lines, as a door's ANSI screens are.
std::string ansi_text() {
    std::string text;
    for (unsigned n = 0; text.size() < piece_size; ++n) {
        char colour[16];
        std::snprintf(colour, sizeof colour, "\x1b[%u;3%um", n % 2, 1 + n % 7);
        text += colour;
        text += "CALLER:         Marta Kowalczyk, Harbor Falls";
        text += "\x1b[0m\r\n";
    }
    text.resize(piece_size);
    return text;
}

void window_puts(benchmark::State& state, const std::string& text, bool int29) {
    win_set(0, 0, 79, 22);
    win_fast(int29 ? 1 : 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(win_puts(text.c_str()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["chars"] = static_cast<double>(text.size());
}

void BM_win_puts_plain(benchmark::State& state) { window_puts(state, plain_text(), false); }
void BM_win_puts_ansi(benchmark::State& state) { window_puts(state, ansi_text(), false); }
void BM_win_puts_ansi_int29(benchmark::State& state) { window_puts(state, ansi_text(), true); }

// The console driver alone, as standard output reaches it.
void BM_console_write(benchmark::State& state) {
    std::string text = ansi_text();
    for (auto _ : state)
        machine.console.write(text.data(), text.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["chars"] = static_cast<double>(text.size());
}

BENCHMARK(BM_win_puts_plain);
BENCHMARK(BM_win_puts_ansi);
BENCHMARK(BM_win_puts_ansi_int29);
BENCHMARK(BM_console_write);

// Keeps the time per iteration of each run, for the table.
class TableReporter : public benchmark::ConsoleReporter {
public:
    struct Result {
        std::string name;
        double ns_per_char;
    };
    std::vector<Result> results;

    TableReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            double ns = run.GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
                        benchmark::GetTimeUnitMultiplier(run.time_unit);
            auto chars = run.counters.find("chars");
            double n = chars == run.counters.end() ? 1 : chars->second.value;
            results.push_back({run.benchmark_name(), ns / n});
        }
    }
};

const char* describe(const std::string& name) {
    if (name == "BM_win_puts_plain")
        return "win_puts, plain text (headless)";
    if (name == "BM_win_puts_ansi")
        return "win_puts, ANSI text (headless)";
    if (name == "BM_win_puts_ansi_int29")
        return "win_puts, ANSI text, INT 29h output";
    return "console driver alone, ANSI text";
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    TableReporter reporter;
    reporter.SetOutputStream(&std::cerr);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const auto& r : reporter.results) {
        char result[64];
        std::snprintf(result, sizeof result, "%.1f ns a character", r.ns_per_char);
        if (r.name.rfind("BM_win_puts", 0) == 0)
            report_row(describe(r.name), result, "< 50 ns", r.ns_per_char < 50);
        else
            report_info(describe(r.name), result);
    }
    return 0;
}
