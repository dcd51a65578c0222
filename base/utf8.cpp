#include "base/utf8.h"

bool utf8_is_strict(std::string_view bytes)
{
    for (size_t at = 0; at < bytes.size();)
    {
        const auto step = utf8_decode(bytes, at);
        if (step.fault != utf8_fault_t::none)
            return false;
        at += step.length;
    }
    return true;
}
