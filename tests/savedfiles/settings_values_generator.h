#pragma once
// Values of every kind of character and length, as the program stores them in
// the standalone's settings file: a device setup as JUCE's device manager
// stores it (device names), a path read from a file name's bytes (JUCE reads
// bytes that are not UTF-8 as other characters, a Latin-1 'ã' as U+0003), and
// values under a newer version's keys. `next()` gives 32 random bits (a seeded
// generator in a test, the fuzzer's bytes in a fuzz target).
#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>

namespace norva::test
{
// A character of one of the classes a JUCE string can hold.
template <class Next>
juce::juce_wchar randomCharacter(Next& next)
{
    const uint32_t r = next();
    switch (next() % 10)
    {
        case 0: return (juce::juce_wchar) (0x20 + r % 0x5F);              // printable ASCII
        case 1: return (juce::juce_wchar) (1 + r % 31);                   // controls, tab, CR, LF
        case 2: return (juce::juce_wchar) (0x7F + r % 0x21);              // DEL and C1 controls
        case 3: return (juce::juce_wchar) (0xA0 + r % 0x60);              // Latin-1
        case 4: return (juce::juce_wchar) (0x100 + r % (0xD800 - 0x100)); // the rest of the BMP
        case 5: return (juce::juce_wchar) (0xD800 + r % 0x800);           // surrogates
        case 6: return (juce::juce_wchar) (0xE000 + r % 0x2000);          // private use to U+FFFF
        case 7: return (juce::juce_wchar) (0x10000 + r % 0x100000);       // the other planes
        case 8:
        {
            static const juce::juce_wchar marks[] = { '&', '<', '>', '"', '\'', ']', '\t', '\r', '\n', 0x1F3B9, 0xFFFE };
            return marks[r % (sizeof marks / sizeof marks[0])];
        }
        default: return (juce::juce_wchar) ('a' + r % 26);
    }
}

// A text of `length` characters, or (one in four) of bytes read as JUCE
// reads a file name's bytes.
template <class Next>
juce::String randomText(Next& next, size_t length)
{
    if (next() % 4 == 0)
    {
        std::string bytes;
        for (size_t i = 0; i < length; ++i)
            bytes.push_back((char) (1 + next() % 255));
        return juce::String::fromUTF8(bytes.data(), (int) bytes.size());
    }
    std::u32string chars;
    for (size_t i = 0; i < length; ++i)
        chars.push_back((char32_t) randomCharacter(next));
    return juce::String(juce::CharPointer_UTF32(reinterpret_cast<const juce::juce_wchar*>(chars.c_str())));
}

// A length: mostly short, at times long; very long only for plain text (a
// value of many characters written as references costs JUCE's reader a copy
// per reference, so the judgement holds their number to a few thousand).
template <class Next>
juce::String randomValue(Next& next)
{
    switch (next() % 8)
    {
        case 0: return {};
        case 1:
        {
            // Mostly characters JUCE's writer writes as they are, one in 256 any other (see randomValue).
            static const char legal[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,;:-()_+=?!$#@[]/|*%~{}'\\";
            std::u32string chars((size_t) 1 + next() % 200000, U'x');
            for (auto& c : chars)
                c = next() % 256 == 0 ? (char32_t) randomCharacter(next) : (char32_t) legal[next() % (sizeof legal - 1)];
            return juce::String(juce::CharPointer_UTF32(reinterpret_cast<const juce::juce_wchar*>(chars.c_str())));
        }
        case 2: return randomText(next, 1 + next() % 2000);
        default: return randomText(next, 1 + next() % 40);
    }
}

// The standalone's values as the running program stores them.
template <class Next>
juce::StringPairArray randomSettings(Next& next)
{
    juce::StringPairArray values(false);
    juce::XmlElement setup("DEVICESETUP");
    setup.setAttribute("deviceType", next() % 2 == 0 ? juce::String("ALSA") : randomValue(next));
    setup.setAttribute("audioOutputDeviceName", randomValue(next));
    setup.setAttribute("audioInputDeviceName", randomValue(next));
    setup.setAttribute("audioDeviceRate", 48000.0);
    for (uint32_t i = next() % 3; i > 0; --i)
        setup.createNewChildElement("MIDIINPUT")->setAttribute("identifier", randomValue(next));
    // As juce::PropertySet::setValue stores an element.
    values.set("audioSetup", setup.toString(juce::XmlElement::TextFormat().singleLine().withoutHeader()));
    values.set("shouldMuteInput", next() % 2 == 0 ? "1" : "0");
    values.set("lastStateFile", randomValue(next));
    for (uint32_t i = next() % 4; i > 0; --i)
        values.set("keyOfANewerVersion" + juce::String(i), randomValue(next));
    return values;
}
} // namespace norva::test
