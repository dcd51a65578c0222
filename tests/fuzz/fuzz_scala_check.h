#pragma once
// Shared by the Scala fuzz targets: runs a parsed scale and mapping through
// the whole table path and aborts on any result outside the slot's range.
#include "tuning/scala.h"
#include "tuning/tuning_definition.h"

#include <cstdlib>
#include <cstring>

inline void fuzzCheckSlot(const synth_tuning_t& slot)
{
    for (int k = 0; k < 128; ++k)
        if (slot.note[k] > 127 || slot.fraction[k] > 16383)
            std::abort();
    if (std::memchr(slot.name, 0, sizeof(slot.name)) == nullptr)
        std::abort();
}

inline void fuzzScalaTable(const Tunings::ScaleDefinition& scale, const Tunings::KeyMapping& mapping,
                           const char* name)
{
    try
    {
        Tunings::TuningTable table = Tunings::computeTuningTable(scale, mapping);
        Tunings::interpolateSkippedKeys(table);
        const synth_tuning_table_t keys = Tunings::makeSlotTable(table);
        for (int k = 0; k < 128; ++k)
            if (keys.note[k] < 1 || keys.note[k] > 127 || keys.fraction[k] > 16383)
                std::abort();
        synth_tuning_t slot;
        synth_tuning_write_slot(slot, synth_tuning_definition_table(keys), name);
        fuzzCheckSlot(slot);
    }
    catch (const Tunings::TuningError&)
    {
    }
}
