// The plug-in entry that the standalone wrapper calls: the processor it
// creates sits on the class's own alignment, and it installs the editor.
#include "processor/NorvaProcessor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

TEST(PluginEntry, CreatesTheProcessorAlignedWithItsEditorFactory)
{
    const auto before = NorvaProcessor::editorFactory;
    std::unique_ptr<juce::AudioProcessor> created(createPluginFilter());
    auto* processor = dynamic_cast<NorvaProcessor*>(created.get());
    ASSERT_NE(nullptr, processor);
    EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(processor) % alignof(NorvaProcessor));
    EXPECT_NE(nullptr, NorvaProcessor::editorFactory);
    created.reset(); // through the base class, as the wrapper deletes it
    NorvaProcessor::editorFactory = before;
}
