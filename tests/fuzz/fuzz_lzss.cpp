// LZSS decoder on arbitrary streams, fed and drained in uneven pieces; the
// same bytes are also compressed and must decode back to themselves.
#include "patch/lzss.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t piece = 1 + (data[0] & 0x1F);
    const size_t room = 1 + (data[0] >> 5) * 37;
    data += 1;
    size -= 1;

    static uint8_t out[8192];
    lzss_decoder_t d;
    lzss_decoder_reset(&d);
    size_t pos = 0, total = 0;
    while (total + room <= sizeof(out))
    {
        size_t taken = 0;
        if (pos < size)
            taken = lzss_decoder_sink(&d, data + pos, size - pos < piece ? size - pos : piece);
        pos += taken;
        size_t got = 0;
        int r = lzss_decoder_poll(&d, out + total, room, &got);
        if (r < 0 || got > room)
            std::abort();
        total += got;
        if (r == LZSS_POLL_NEED_INPUT && pos >= size)
            break;
    }

    static uint8_t packed[8192 * 9 / 8 + 16];
    static uint8_t back[8192];
    size_t n = size < 8192 ? size : 8192;
    size_t c = lzss_compress(data, n, packed, sizeof(packed));
    if (n && (c == 0 || c > (n * 9 + 7) / 8))
        std::abort();
    if (lzss_decompress(packed, c, back, sizeof(back)) != n || std::memcmp(back, data, n) != 0)
        std::abort();
    return 0;
}
