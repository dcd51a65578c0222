#pragma once
// Text made of one piece repeated, for inputs built to be large.
#include <cstddef>
#include <string>

namespace norva::test
{
inline std::string repeated(const std::string& s, size_t n)
{
    std::string out;
    out.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i)
        out += s;
    return out;
}
} // namespace norva::test
