// Scala keyboard-mapping text: parser, table over a few fixed scales, slot table.
#include "fuzz/fuzz_scala_check.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text((const char*) data, size);
    Tunings::KeyMapping mapping;
    try
    {
        mapping = Tunings::parseKeyMapping(text);
    }
    catch (const Tunings::TuningError&)
    {
        return 0;
    }
    if (mapping.count > 0 && mapping.keys.size() != (size_t) mapping.count)
        std::abort();

    static const Tunings::ScaleDefinition scales[] = {
        Tunings::parseScale(Tunings::defaultScaleText),
        Tunings::parseScale("one degree\n1\n3/2\n"),
        Tunings::parseScale("falling\n3\n-100.0\n50.0\n-1200.0\n"),
        Tunings::parseScale("pentatonic\n5\n9/8\n5/4\n3/2\n5/3\n2/1\n"),
    };
    for (const Tunings::ScaleDefinition& scale : scales)
        fuzzScalaTable(scale, mapping, text.c_str());
    return 0;
}
