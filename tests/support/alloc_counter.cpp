#include "support/alloc_counter.h"

#include <cstdlib>
#include <new>

namespace {

thread_local size_t t_allocations = 0;
thread_local size_t t_deallocations = 0;

void* allocate(size_t size)
{
    ++t_allocations;
    return std::malloc(size ? size : 1);
}

void* allocate_aligned(size_t size, std::align_val_t align)
{
    ++t_allocations;
    const size_t a = (size_t) align < sizeof(void*) ? sizeof(void*) : (size_t) align;
    void* p = nullptr;
    if (posix_memalign(&p, a, size ? size : 1) != 0)
        return nullptr;
    return p;
}

void release(void* p)
{
    if (p)
    {
        ++t_deallocations;
        std::free(p);
    }
}

} // namespace

namespace norva::test {

AllocationCounter::AllocationCounter() : start_allocations_(t_allocations), start_deallocations_(t_deallocations) {}

size_t AllocationCounter::count() const { return t_allocations - start_allocations_; }

size_t AllocationCounter::deallocations() const { return t_deallocations - start_deallocations_; }

} // namespace norva::test

// Replacement global allocation functions (all forms).
void* operator new(size_t size)
{
    if (void* p = allocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size)
{
    if (void* p = allocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new(size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new(size_t size, std::align_val_t align)
{
    if (void* p = allocate_aligned(size, align))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size, std::align_val_t align)
{
    if (void* p = allocate_aligned(size, align))
        return p;
    throw std::bad_alloc();
}
void* operator new(size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return allocate_aligned(size, align);
}
void* operator new[](size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return allocate_aligned(size, align);
}

void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, size_t) noexcept { release(p); }
void operator delete[](void* p, size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
