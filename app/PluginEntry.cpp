// The entry that JUCE's standalone wrapper calls to create the processor.
#include "processor/NorvaProcessor.h"
#include "ui/editor/NorvaProcessorEditor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    NorvaProcessor::editorFactory = [](NorvaProcessor& p) -> juce::AudioProcessorEditor* {
        return new NorvaProcessorEditor(p);
    };
    return new NorvaProcessor();
}
