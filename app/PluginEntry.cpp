// The entry that JUCE's standalone wrapper calls to create the processor.
#include "app/StartupTrace.h"
#include "processor/NorvaProcessor.h"
#include "ui/editor/NorvaProcessorEditor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    NorvaProcessor::editorFactory = [](NorvaProcessor& p) -> juce::AudioProcessorEditor* {
        NorvaStartupTrace::mark("devices open, state restored; editor construction begins");
        auto* editor = new NorvaProcessorEditor(p);
        NorvaStartupTrace::mark("editor constructed");
        return editor;
    };
    NorvaStartupTrace::mark("processor construction begins");
    auto* processor = new NorvaProcessor();
    NorvaStartupTrace::mark("processor constructed; audio devices probed and opened next");
    return processor;
}
