#pragma once
// FNV-1a over raw bytes: the fingerprints that pin rendered output bit for bit.
#include <cstddef>
#include <cstdint>

namespace norva::test
{
// The standard offset basis; some pinned hashes started from another one.
constexpr uint64_t kFnvBasis = 14695981039346656037ull;

struct Fnv
{
    uint64_t h = 1469598103934665603ull;
    Fnv() = default;
    explicit Fnv(uint64_t basis) : h(basis) {}
    void add(const void* data, size_t n)
    {
        const auto* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < n; ++i)
            h = (h ^ p[i]) * 1099511628211ull;
    }
};

// The hash of every sample's bits, in order (little-endian bytes).
inline uint64_t fnv_of_samples(const float* x, size_t n, uint64_t basis)
{
    Fnv f(basis);
    f.add(x, n * sizeof(float));
    return f.h;
}
} // namespace norva::test
