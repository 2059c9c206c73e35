// The counting allocator: glibc's own entry points do the work; these
// definitions take the C library's names, so every allocation in the
// process passes through them.
#include "bench/alloc_count.h"

#include <atomic>
#include <cstddef>
#include <cstdio>

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
}

namespace bench {

namespace {
std::atomic<bool> counting{false};
std::atomic<long> count{0};
constexpr int site_slots = 8;
void* sites[site_slots];

[[gnu::always_inline]] inline void note(void* site) {
    if (!counting.load(std::memory_order_relaxed))
        return;
    long n = count.fetch_add(1);
    if (n < site_slots)
        sites[n] = site;
}
}  // namespace

void alloc_counting(bool on) { counting.store(on); }
long alloc_count() { return count.load(); }

void alloc_print_sites() {
    long n = count.load();
    for (long i = 0; i < n && i < site_slots; ++i)
        std::fprintf(stderr, "bench: allocation %ld from %p\n", i + 1, sites[i]);
}

}  // namespace bench

extern "C" {

void* malloc(std::size_t n) {
    bench::note(__builtin_return_address(0));
    return __libc_malloc(n);
}

void* calloc(std::size_t n, std::size_t size) {
    bench::note(__builtin_return_address(0));
    return __libc_calloc(n, size);
}

void* realloc(void* p, std::size_t n) {
    bench::note(__builtin_return_address(0));
    return __libc_realloc(p, n);
}

void* memalign(std::size_t align, std::size_t n) {
    bench::note(__builtin_return_address(0));
    return __libc_memalign(align, n);
}

void* aligned_alloc(std::size_t align, std::size_t n) {
    bench::note(__builtin_return_address(0));
    return __libc_memalign(align, n);
}

int posix_memalign(void** out, std::size_t align, std::size_t n) {
    bench::note(__builtin_return_address(0));
    void* p = __libc_memalign(align, n);
    if (!p)
        return 12;  // ENOMEM
    *out = p;
    return 0;
}

}  // extern "C"
