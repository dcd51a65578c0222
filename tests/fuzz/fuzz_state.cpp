// fuzz-link: norva_processor
// State restore over arbitrary blobs: either the document is untouched, or it
// holds a valid document (every field inside its range).
#include "patch/factory_bank.h"
#include "processor/DocumentState.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
struct Documents
{
    std::unique_ptr<synth_document_t> defaults = std::make_unique<synth_document_t>();
    std::unique_ptr<synth_document_t> target = std::make_unique<synth_document_t>();
    std::unique_ptr<synth_document_t> before = std::make_unique<synth_document_t>();

    Documents()
    {
        static metapatch_patch_t bank[SYNTH_BANK_SIZE];
        metapatch_load_factory_bank(bank);
        synth_document_init_default(*defaults, bank);
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Documents docs;
    std::memcpy(docs.target.get(), docs.defaults.get(), sizeof(synth_document_t));
    docs.target->polyphony = 5; // a mark that a failed restore must keep
    std::memcpy(docs.before.get(), docs.target.get(), sizeof(synth_document_t));

    synth_state_restore_report_t report;
    const bool ok = synth_state_load(data, (int) size, *docs.defaults, *docs.target, &report);
    const auto& d = *docs.target;
    if (!ok && std::memcmp(&d, docs.before.get(), sizeof(d)) != 0)
        std::abort();
    // The report agrees with the result and counts within the bank.
    if (report.read != ok || (!ok && report.complete()) || report.patchesDropped < 0
        || report.patchesDropped > SYNTH_BANK_SIZE || report.tuningsDamaged < 0)
        std::abort();
    if (d.internalClockTempo < 5 || d.internalClockTempo > 500 || d.polyMode > 2 || d.polyphony < 1 || d.polyphony > 16
        || d.globalTuningIndex > 7 || d.bankIndex > 199 || d.midiMapping.channel > 16 || d.midiMapping.mpePressure < 0
        || d.midiMapping.mpePressure > 5 || d.midiMapping.mpeSlide < 0 || d.midiMapping.mpeSlide > 5)
        std::abort();
    for (const auto& t : d.tunings)
    {
        if (std::memchr(t.name, 0, sizeof(t.name)) == nullptr)
            std::abort();
        for (int k = 0; k < 128; ++k)
            if (t.note[k] > 127 || t.fraction[k] > 16383)
                std::abort();
    }
    return 0;
}
