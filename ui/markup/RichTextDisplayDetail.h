#pragma once

// Helpers shared by the rich-text display's sources; not for other callers.
#include <juce_gui_basics/juce_gui_basics.h>

namespace richtext_detail
{
// Layout values are kept within this many pixels so that huge pictures or
// texts cannot overflow the int arithmetic of component bounds.
constexpr int maxLayoutExtent = 1 << 24;

// Integer part (toward zero) of a layout value, clamped to +-maxLayoutExtent; NaN gives 0.
int toIntClamped(double value);

// Height of a juce::TextLayout of the text at the given maximum width (0 without lines).
float layoutHeight(const juce::AttributedString& text, float maxWidth);
} // namespace richtext_detail
