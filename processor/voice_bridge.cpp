#include "processor/voice_bridge.h"

#include <cstring>

// The voice render and the module factories are not part of this build yet:
// voices render silence and report themselves faded, and no module is built.
bool synth_processor_render_voice(void*, synth_voice_t*, const synth_voice_input_t*, const float*, const float*,
                                  float* outLeft, float* outRight, float, uint8_t*, bool, uint32_t,
                                  const synth_tuning_t*, float*, uint8_t)
{
    std::memset(outLeft, 0, sizeof(float) * SYNTH_BLOCK_SIZE);
    std::memset(outRight, 0, sizeof(float) * SYNTH_BLOCK_SIZE);
    return true;
}

bool synth_processor_has_voice_render()
{
    return false;
}

synth_dsp_osc* synth_processor_create_osc(uint8_t, void*, void*)
{
    return nullptr;
}

synth_dsp_fx* synth_processor_create_fx(uint8_t, void*, void*)
{
    return nullptr;
}

synth_dsp_mod* synth_processor_create_mod(uint8_t, void*, void*)
{
    return nullptr;
}
