// The strict XML scanner alone, over 4 MB of each kind of text a settings
// file holds: a saved state's base64 (ASCII), names and notes in many
// scripts (two- to four-byte characters), and many small elements. Each
// should run at about the same bytes per second as the others.
#include "base/strict_xml.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
std::string textOfKind(int kind, size_t bytes)
{
    static const char* const words[] = { "caf\xC3\xA9 ", "\xE2\x82\xAC", "\xF0\x9F\x8E\xB9", "Pluck Bass ", "\xE6\x97\xA5\xE6\x9C\xAC" };
    std::string t = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"state\" val=\"";
    for (size_t i = 0; t.size() < bytes; ++i)
    {
        const auto pick = (uint32_t) (i * 2654435761u) >> 13;
        if (kind == 0)
            t += "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[pick & 63];
        else if (kind == 1)
            t += words[pick % 5];
        else
            t += "\"/>\n  <VALUE name=\"k" + std::to_string(i % 3000) + "\" val=\"1";
    }
    return t + "\"/>\n</PROPERTIES>\n";
}

const char* const kinds[] = { "base64", "many scripts", "elements" };

void BM_StrictXmlScan(benchmark::State& state)
{
    const auto text = textOfKind((int) state.range(0), 4 << 20);
    const strict_xml_limits_t limits { 256, size_t(1) << 30, 4096, size_t(1) << 40 };
    bool taken = false;
    for (auto _ : state)
    {
        taken = strict_xml_scan(text, limits);
        benchmark::DoNotOptimize(taken);
    }
    state.SetLabel(std::string(kinds[state.range(0)]) + (taken ? "" : ", refused"));
    state.SetBytesProcessed((int64_t) state.iterations() * (int64_t) text.size());
}
BENCHMARK(BM_StrictXmlScan)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
} // namespace
