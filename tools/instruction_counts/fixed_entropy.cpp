// Preloaded into a renderer (LD_PRELOAD) so that its random table starts from
// the same seed in every run: renders then repeat bit for bit, and so do the
// instruction counts of sounds driven by noise.
#include <cstddef>

extern "C" int getentropy(void* buffer, size_t length)
{
    unsigned char* bytes = static_cast<unsigned char*>(buffer);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = (unsigned char) (0x5Du + 37u * i);
    return 0;
}
