#pragma once
// One host parameter: a byte of the current patch seen by the host as a
// normalised value 0..1, translated by the byte's catalogue value type.
#include "patch/catalogue.h"
#include "processor/document.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

constexpr int SYNTH_HOST_PARAM_COUNT = 33;

// (section, slot, parameter) of each host parameter; the index is the
// parameter's JUCE index.
extern const metapatch_param_coords_t synth_host_param_coords[SYNTH_HOST_PARAM_COUNT];

// Index of coordinates in the table, -1 when they are not a host parameter.
int synth_host_param_index(metapatch_param_coords_t coords);

// Normalisation and quantisation of a byte by its value type.
float synth_host_param_normalise(const metapatch_value_type_t* vt, uint8_t byte);
uint8_t synth_host_param_quantise(const metapatch_value_type_t* vt, float value);

class NOEAudioParameter : public juce::AudioProcessorParameter
{
public:
    using ChangedCallback = std::function<void(metapatch_param_coords_t)>;

    // Throws std::runtime_error("Invalid param") / ("Invalid param type") when
    // the catalogue lacks the parameter or its value type. name must not be empty.
    NOEAudioParameter(const juce::String& name, metapatch_patch_t* patch, metapatch_param_coords_t coords,
                      ChangedCallback* callback, synth_document_lock_t* lock);
    ~NOEAudioParameter() override;

    // The host-parameter name for table coordinates: the catalogue name, with
    // " Alt" for the alternate matrix; empty when the catalogue has none.
    static juce::String nameFor(metapatch_param_coords_t coords);

    float getValue() const override;
    void setValue(float newValue) override;
    float getDefaultValue() const override;
    juce::String getName(int maximumStringLength) const override;
    juce::String getLabel() const override { return {}; }
    int getNumSteps() const override { return numSteps; }
    bool isDiscrete() const override { return discrete; }
    bool isBoolean() const override { return boolean; }
    juce::String getText(float normalisedValue, int maximumStringLength) const override;
    float getValueForText(const juce::String& text) const override;

    juce::String getParameterID() const { return id; }
    const juce::String id;
    const juce::String name;
    juce::String plainName;
    const metapatch_value_type_t* valueType = nullptr;
    const metapatch_param_t* param = nullptr;
    metapatch_patch_t* const patch;
    uint8_t* byte = nullptr;
    ChangedCallback* const callback;
    const metapatch_param_coords_t coords;
    int64_t nameLength = 0;
    int64_t plainNameLength = 0;
    int32_t numSteps = 0;
    bool discrete = false;
    bool boolean = false;

private:
    // The byte is shared with the audio thread and the editor: it is read and
    // written under the document lock. getValue never waits: when the lock is
    // busy it answers with the value it last saw.
    uint8_t currentByte() const;
    synth_document_lock_t* const lock;
    mutable std::atomic<uint8_t> lastSeen{ 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(NOEAudioParameter)
};
