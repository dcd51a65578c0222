#include "heap_calls.h"

#include <cstdlib>

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__) && defined(__GLIBC__)
#define NORVA_COUNTS_HEAP_CALLS 1
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
void* __libc_memalign(size_t, size_t);
}
#endif

namespace
{
thread_local bool t_counting = false;
thread_local size_t t_calls = 0;
// NORVA_TRAP_HEAP_CALLS=1 stops at the first counted call, for a debugger.
bool g_trap = [] {
    const char* v = std::getenv("NORVA_TRAP_HEAP_CALLS");
    return v != nullptr && v[0] == '1';
}();
[[maybe_unused]] inline void count_call()
{
    if (t_counting)
    {
        ++t_calls;
        if (g_trap)
            __builtin_trap();
    }
}
} // namespace

#if NORVA_COUNTS_HEAP_CALLS
extern "C" {
void* malloc(size_t n)
{
    count_call();
    return __libc_malloc(n);
}
void* calloc(size_t a, size_t b)
{
    count_call();
    return __libc_calloc(a, b);
}
void* realloc(void* p, size_t n)
{
    count_call();
    return __libc_realloc(p, n);
}
void free(void* p)
{
    if (p != nullptr)
        count_call();
    __libc_free(p);
}
void* memalign(size_t a, size_t n)
{
    count_call();
    return __libc_memalign(a, n);
}
void* aligned_alloc(size_t a, size_t n)
{
    count_call();
    return __libc_memalign(a, n);
}
int posix_memalign(void** out, size_t a, size_t n)
{
    count_call();
    void* p = __libc_memalign(a, n);
    if (p == nullptr)
        return 12; // ENOMEM
    *out = p;
    return 0;
}
}
#endif

namespace norva::tools {

bool heap_calls_counted()
{
#if NORVA_COUNTS_HEAP_CALLS
    // A build whose operator new does not reach malloc would count nothing.
    const bool trap = g_trap;
    g_trap = false;
    heap_calls_begin();
    delete new volatile int(1);
    const bool counted = heap_calls_end() == 2;
    g_trap = trap;
    return counted;
#else
    return false;
#endif
}

void heap_calls_begin()
{
    t_calls = 0;
    t_counting = true;
}

size_t heap_calls_end()
{
    t_counting = false;
    return t_calls;
}

} // namespace norva::tools
