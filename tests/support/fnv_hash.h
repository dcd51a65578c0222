#pragma once
// FNV-1a over raw bytes: the fingerprints that pin rendered output bit for bit.
#include <cstddef>
#include <cstdint>

namespace norva::test
{
struct Fnv
{
    uint64_t h = 1469598103934665603ull;
    void add(const void* data, size_t n)
    {
        const auto* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < n; ++i)
            h = (h ^ p[i]) * 1099511628211ull;
    }
};
} // namespace norva::test
