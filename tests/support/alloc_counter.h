#pragma once
#include <cstddef>

// Counts heap allocations made through the global operator new (every form)
// on the calling thread. norva_tests replaces the global operators to count;
// the counter reads the difference since it was constructed.
//
//     norva::test::AllocationCounter allocations;
//     run_the_audio_code();
//     EXPECT_EQ(allocations.count(), 0u);
namespace norva::test {

class AllocationCounter
{
public:
    AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    // Allocations and deallocations on this thread since construction.
    size_t count() const;
    size_t deallocations() const;

private:
    size_t start_allocations_;
    size_t start_deallocations_;
};

} // namespace norva::test
