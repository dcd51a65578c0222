// Scala scale text: parser, table, slot table, and the scale's degrees as a
// slot-writer scale definition.
#include "fuzz/fuzz_scala_check.h"

#include <cmath>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text((const char*) data, size);
    Tunings::ScaleDefinition scale;
    try
    {
        scale = Tunings::parseScale(text);
    }
    catch (const Tunings::TuningError&)
    {
        return 0;
    }
    if (scale.count < 1 || scale.degrees.size() != (size_t) scale.count)
        std::abort();

    static const Tunings::KeyMapping mappings[] = {
        Tunings::makeDefaultKeyMapping(),
        Tunings::parseKeyMapping("12\n0\n127\n60\n69\n440.0\n0\n0\n1\n2\nx\n4\n5\n6\n7\n8\n9\n10\n11\n"),
        Tunings::parseKeyMapping("7\n0\n127\n60\n69\n440.0\n1\n0\n2\n4\n5\n7\n9\n11\n"),
        Tunings::parseKeyMapping("1\n0\n127\n0\n127\n8000\n0\nx\n"),
    };
    for (const Tunings::KeyMapping& mapping : mappings)
        fuzzScalaTable(scale, mapping, scale.description.c_str());

    // The same degrees as a kind-4 definition, reference and middle keys taken from the text.
    synth_tuning_scale_t s{};
    for (const Tunings::ScaleDegree& d : scale.degrees)
    {
        if (s.count == synth_tuning_max_degrees)
            break;
        if (d.kind == 1 && d.numerator <= 65535 && d.denominator <= 65535)
            s.degree[s.count++] = synth_tuning_degree_ratio((uint16_t) d.numerator, (uint16_t) d.denominator);
        else
        {
            const double v = std::fmin(std::fmax(d.cents * 163.84, -2147483648.0), 2147483647.0);
            s.degree[s.count++] = synth_tuning_degree_value((int32_t) v);
        }
    }
    synth_tuning_definition_t definition = synth_tuning_definition_scale(s);
    definition.reference_note = size > 0 ? data[0] : 69;
    definition.middle_note = size > 1 ? data[size - 1] : 60;
    definition.reference_frequency = (uint32_t) scale.description.size() * 997u;
    synth_tuning_t slot;
    synth_tuning_write_slot(slot, definition, scale.description.c_str());
    fuzzCheckSlot(slot);
    return 0;
}
