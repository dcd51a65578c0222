#include "patch/default_patch.h"
#include "patch/factory_bank.h"
#include "patch/patch_xml_juce.h"
#include "processor/DocumentState.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
std::unique_ptr<synth_document_t> defaultDocument()
{
    static metapatch_patch_t bank[SYNTH_BANK_SIZE];
    metapatch_load_factory_bank(bank);
    auto doc = std::make_unique<synth_document_t>();
    synth_document_init_default(*doc, bank);
    return doc;
}

bool sameDocument(const synth_document_t& a, const synth_document_t& b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

// A document with every part changed.
std::unique_ptr<synth_document_t> modifiedDocument()
{
    auto doc = defaultDocument();
    for (int i = 0; i < SYNTH_TUNING_SLOTS; ++i)
    {
        auto& t = doc->tunings[i];
        for (int k = 0; k < 128; ++k)
        {
            t.note[k] = (uint8_t) ((k + i) & 0x7F);
            t.fraction[k] = (uint16_t) ((k * 97 + i * 1000) % 16384);
        }
        std::snprintf(t.name, sizeof(t.name), "Tuning %d", i);
    }
    for (int k = 0; k < SYNTH_BANK_SIZE; k += 7)
    {
        metapatch_make_empty_patch(&doc->bank[k]);
        doc->bank[k].bytes[METAPATCH_NAME_OFFSET] = 'A' + (char) (k % 26);
        doc->bank[k].slot(METAPATCH_SECTION_GENERAL, METAPATCH_GENERAL_PATCH)[0] = (uint8_t) (k % 128);
    }
    doc->currentPatch = doc->bank[14];
    doc->currentPatch.slot(METAPATCH_SECTION_GENERAL, METAPATCH_GENERAL_PATCH)[2] = 70;
    doc->midiMapping.channel = 3;
    doc->midiMapping.exprCC[2] = 128;
    doc->midiMapping.ctrlCC[3][1] = 5;
    doc->midiMapping.mpePressure = 4;
    doc->midiMapping.bendRange = 12;
    doc->bankIndex = 14;
    doc->globalTuningIndex = 5;
    doc->internalClockTempo = 333;
    doc->polyMode = 2;
    doc->polyphony = 7;
    doc->forceInternalClock = 1;
    doc->masterVolume = 255;
    doc->inAdvancedView = 1;
    doc->simpleMatrixIsAlternate = 1;
    return doc;
}

juce::MemoryBlock wrap(const juce::String& xml)
{
    juce::MemoryBlock block;
    const auto utf8 = xml.toUTF8();
    const uint32_t length = (uint32_t) std::strlen(utf8);
    block.append("VC2!", 4);
    const uint8_t len[4] = { (uint8_t) length, (uint8_t) (length >> 8), (uint8_t) (length >> 16), (uint8_t) (length >> 24) };
    block.append(len, 4);
    block.append(utf8, length);
    block.append("\0", 1);
    return block;
}

std::unique_ptr<synth_document_t> restore(const juce::MemoryBlock& block, bool* ok = nullptr)
{
    auto defaults = defaultDocument();
    auto out = defaultDocument();
    const bool restored = synth_state_load(block.getData(), (int) block.getSize(), *defaults, *out);
    if (ok != nullptr)
        *ok = restored;
    return out;
}
} // namespace

TEST(State, RoundTripDefaultAndModifiedDocuments)
{
    for (auto& doc : { defaultDocument(), modifiedDocument() })
    {
        juce::MemoryBlock block;
        synth_state_save(*doc, block);
        ASSERT_GT(block.getSize(), 9u);
        EXPECT_EQ(std::memcmp(block.getData(), "VC2!", 4), 0);
        bool ok = false;
        auto back = restore(block, &ok);
        EXPECT_TRUE(ok);
        EXPECT_TRUE(sameDocument(*doc, *back));
    }
}

TEST(State, XmlSchemaAndOutsideParser)
{
    auto doc = modifiedDocument();
    auto xml = synth_state_to_xml(*doc);
    ASSERT_TRUE(xml->hasTagName("State"));
    const char* rootAttributes[] = { "internalClockTempo", "forceInternalClock", "polyMode", "polyphony", "masterVolume",
                                     "globalTuningIndex", "bankIndex", "inAdvancedView", "simpleMatrixIsAlternate" };
    ASSERT_EQ(xml->getNumAttributes(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(xml->getAttributeName(i), rootAttributes[i]);
    const char* children[] = { "MIDIMapping", "CurrentPatch", "Tunings", "Bank" };
    ASSERT_EQ(xml->getNumChildElements(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(xml->getChildElement(i)->hasTagName(children[i]));
    EXPECT_EQ(xml->getChildByName("MIDIMapping")->getAttributeName(7), "exprCC0");
    EXPECT_EQ(xml->getChildByName("MIDIMapping")->getAttributeName(10), "ctrl0CC0");
    EXPECT_EQ(xml->getChildByName("Tunings")->getNumChildElements(), 8);
    EXPECT_EQ(xml->getChildByName("Tunings")->getChildElement(0)->getAllSubText().length(), 512);
    EXPECT_EQ(xml->getChildByName("Bank")->getNumChildElements(), 200);

    // Unwrap the saved blob and hand its XML to an outside parser.
    juce::MemoryBlock block;
    synth_state_save(*doc, block);
    const auto* bytes = static_cast<const uint8_t*>(block.getData());
    const uint32_t length = bytes[4] | bytes[5] << 8 | bytes[6] << 16 | (uint32_t) bytes[7] << 24;
    ASSERT_EQ(length, block.getSize() - 9);
    EXPECT_EQ(bytes[8 + length], 0);
    auto file = juce::File::createTempFile(".xml");
    ASSERT_TRUE(file.replaceWithData(bytes + 8, length));
    if (std::system("command -v xmllint > /dev/null 2>&1") == 0)
    {
        const auto cmd = "xmllint --noout '" + file.getFullPathName() + "'";
        EXPECT_EQ(std::system(cmd.toRawUTF8()), 0);
    }
    file.deleteFile();
}

TEST(State, PlainTuningWithNameIsNotWrittenAndUnchangedEntryIsSkipped)
{
    auto doc = defaultDocument();
    std::strcpy(doc->tunings[2].name, "Plain");
    doc->tunings[4].note[10] = 127;
    doc->tunings[4].fraction[10] = 16383; // the "no change" entry
    doc->tunings[4].note[11] = 12;
    auto xml = synth_state_to_xml(*doc);
    const auto* tunings = xml->getChildByName("Tunings");
    ASSERT_EQ(tunings->getNumChildElements(), 1);
    EXPECT_EQ(tunings->getChildElement(0)->getIntAttribute("index"), 4);

    juce::MemoryBlock block;
    synth_state_save(*doc, block);
    auto back = restore(block);
    EXPECT_EQ(back->tunings[4].note[10], 10); // not restored
    EXPECT_EQ(back->tunings[4].fraction[10], 0);
    EXPECT_EQ(back->tunings[4].note[11], 12);
    EXPECT_EQ(back->tunings[2].name[0], 0);
}

TEST(State, AttributeClampsAndDefaults)
{
    struct Case { const char* xml; uint16_t tempo; uint8_t polyphony, channel, polyMode; uint64_t bankIndex; };
    const Case cases[] = {
        { "<State internalClockTempo=\"3\" polyphony=\"0\"><MIDIMapping channel=\"20\"/></State>", 5, 1, 16, 0, 0 },
        { "<State internalClockTempo=\"1000\" polyphony=\"40\" polyMode=\"9\" bankIndex=\"500\"/>", 500, 16, 16, 2, 199 },
        { "<State internalClockTempo=\"abc\" bankIndex=\"-4\"/>", 5, 16, 16, 0, 0 },
        { "<State/>", 120, 16, 16, 0, 0 },
    };
    for (const auto& c : cases)
    {
        bool ok = false;
        auto doc = restore(wrap(c.xml), &ok);
        EXPECT_TRUE(ok) << c.xml;
        EXPECT_EQ(doc->internalClockTempo, c.tempo) << c.xml;
        EXPECT_EQ(doc->polyphony, c.polyphony) << c.xml;
        EXPECT_EQ(doc->midiMapping.channel, c.channel) << c.xml;
        EXPECT_EQ(doc->polyMode, c.polyMode) << c.xml;
        EXPECT_EQ(doc->bankIndex, c.bankIndex) << c.xml;
    }
}

TEST(State, TuningNamesAndIndexes)
{
    const juce::String table = juce::Base64::toBase64(juce::String::repeatedString("AAA", 128).toRawUTF8(), 384);
    const juce::String xml = "<State><Tunings>"
                             "<Tuning name=\"  Bohlen&#1;Pierce  \" index=\"1\">" + table + "</Tuning>"
                             "<Tuning name=\"Ignored\" index=\"8\">" + table + "</Tuning>"
                             "<Tuning name=\"ABCDEFGHIJKLMNOPQ\" index=\"2\">not base64!</Tuning>"
                             "<Other name=\"x\" index=\"3\"/>"
                             "</Tunings></State>";
    auto doc = restore(wrap(xml));
    EXPECT_STREQ(doc->tunings[1].name, "BohlenPierce"); // control character removed, trimmed
    EXPECT_EQ(doc->tunings[1].note[0], 'A');
    EXPECT_STREQ(doc->tunings[2].name, "ABCDEFGHIJKLMNO"); // 15 bytes
    EXPECT_EQ(doc->tunings[2].note[5], 5);                 // bad Base64 keeps the table
    EXPECT_EQ(doc->tunings[3].name[0], 0);
}

TEST(State, LaterPatchWithSameIndexWinsAndBadPatchesAreIgnored)
{
    auto doc = modifiedDocument();
    auto a = metapatch_to_xml(doc->bank[7], "Patch");
    a->setAttribute("index", 3);
    auto b = metapatch_to_xml(doc->bank[14], "Patch");
    b->setAttribute("index", 3);
    juce::XmlElement root("State");
    auto* bank = root.createNewChildElement("Bank");
    bank->addChildElement(a.release());
    bank->addChildElement(b.release());
    auto* bad = bank->createNewChildElement("Patch");
    bad->setAttribute("index", 200);
    auto* wrongTag = bank->createNewChildElement("CurrentPatch");
    wrongTag->setAttribute("index", 5);
    auto back = restore(wrap(root.toString(juce::XmlElement::TextFormat().singleLine())));
    EXPECT_EQ(std::memcmp(back->bank[3].bytes, doc->bank[14].bytes, METAPATCH_MODULE_BYTES), 0);
    auto defaults = defaultDocument();
    EXPECT_EQ(std::memcmp(&back->bank[5], &defaults->bank[5], sizeof(metapatch_patch_t)), 0);
}

TEST(State, MalformedBlobsChangeNothing)
{
    auto doc = modifiedDocument();
    juce::MemoryBlock good;
    synth_state_save(*doc, good);
    const auto* g = static_cast<const char*>(good.getData());

    std::vector<juce::MemoryBlock> blobs;
    blobs.emplace_back();                                   // empty
    blobs.emplace_back(g, 8);                               // header only
    blobs.emplace_back(g, good.getSize() / 2);              // truncated: XML does not parse
    juce::MemoryBlock wrongMagic(good);
    static_cast<char*>(wrongMagic.getData())[0] = 'X';
    blobs.push_back(wrongMagic);
    juce::MemoryBlock zeroLength(good);
    std::memset(static_cast<char*>(zeroLength.getData()) + 4, 0, 4);
    blobs.push_back(zeroLength);
    blobs.push_back(wrap("<Foreign internalClockTempo=\"200\"/>")); // wrong root
    blobs.push_back(wrap("this is not xml"));

    for (size_t i = 0; i < blobs.size(); ++i)
    {
        auto defaults = defaultDocument();
        auto target = modifiedDocument();
        const bool ok = synth_state_load(blobs[i].getData(), (int) blobs[i].getSize(), *defaults, *target);
        EXPECT_FALSE(ok) << "blob " << i;
        EXPECT_TRUE(sameDocument(*target, *modifiedDocument())) << "blob " << i;
    }
}

TEST(State, RestoreStartsFromTheDefaultDocument)
{
    // A state that omits tuning slots and bank slots brings them back as defaults,
    // not as whatever the running document held.
    auto running = modifiedDocument();
    auto defaults = defaultDocument();
    const bool ok = synth_state_load(wrap("<State polyphony=\"3\"/>").getData(), (int) wrap("<State polyphony=\"3\"/>").getSize(),
                                     *defaults, *running);
    EXPECT_TRUE(ok);
    auto expected = defaultDocument();
    expected->polyphony = 3;
    EXPECT_TRUE(sameDocument(*running, *expected));
}

TEST(ProgramNames, FilterAndStore)
{
    struct Case { juce::String in; bool stored; const char* expected; };
    const Case cases[] = {
        { "Bright Lead", true, "Bright Lead" },
        { juce::String::fromUTF8("Pad \xe2\x80\x93 Warm"), true, "Pad  Warm" }, // en dash removed, blanks kept
        { "~~~~", false, "" },
        { "   ", false, "" },
        { "ABCDEFGHIJKLMNOP", true, "ABCDEFGHIJKLMNOP" },
        { "ABCDEFGHIJKLMNOPQRST", true, "ABCDEFGHIJKLMNOP" },
        { juce::String::fromUTF8("90\xc2\xb0 Phase"), true, "90\xb0 Phase" }, // degree sign as one Latin-1 byte
    };
    for (const auto& c : cases)
    {
        char field[METAPATCH_NAME_SIZE];
        std::memset(field, 'z', sizeof(field));
        std::strcpy(field, "Old");
        EXPECT_EQ(synth_store_program_name(c.in, field), c.stored) << c.in;
        EXPECT_STREQ(field, c.stored ? c.expected : "Old") << c.in;
    }
}

TEST(State, TextEndingInsideAMultiByteSequenceIsRejected)
{
    // JUCE's UTF-8 reader would run past the end of such a text.
    juce::MemoryBlock block = wrap("<State polyphony=\"3\"><Tunings>");
    block.setSize(block.getSize() - 1); // drop the NUL
    block.append("\xee\xee\xee", 3);
    const uint32_t length = (uint32_t) block.getSize() - 8;
    auto* b = static_cast<uint8_t*>(block.getData());
    b[4] = (uint8_t) length, b[5] = (uint8_t) (length >> 8), b[6] = 0, b[7] = 0;
    // An exact-size heap copy so the sanitizers see any read past the end.
    std::vector<uint8_t> exact(b, b + block.getSize());
    auto defaults = defaultDocument();
    auto target = modifiedDocument();
    EXPECT_FALSE(synth_state_load(exact.data(), (int) exact.size(), *defaults, *target));
    EXPECT_TRUE(sameDocument(*target, *modifiedDocument()));
}

TEST(State, ProcessingInstructionsAndCommentsInsideTheTreeAreRefused)
{
    // JUCE's reader would loop forever on these; a valid state never holds them.
    const char* texts[] = {
        "<?xml version=\"1.0\"?><State><Bank><?pi x?>text</Bank></State>",
        "<State><Bank><!-- c -->text</Bank></State>",
        "<!DOCTYPE State><State/>",
        "<?xml version=\"1.0\" <State/>",
        "<State><Bank>&#x",
        "<State><Bank>&amp",
        "<State name=\"a & b\"/>",
    };
    for (const char* t : texts)
    {
        auto defaults = defaultDocument();
        auto target = modifiedDocument();
        const auto block = wrap(t);
        EXPECT_FALSE(synth_state_load(block.getData(), (int) block.getSize(), *defaults, *target)) << t;
        EXPECT_TRUE(sameDocument(*target, *modifiedDocument())) << t;
    }
    bool ok = false;
    restore(wrap("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <State polyphony=\"2\"/>"), &ok);
    EXPECT_TRUE(ok);
    auto named = restore(wrap("<State><Tunings><Tuning name=\"A &amp; B &#65;\" index=\"0\"/></Tunings></State>"), &ok);
    EXPECT_TRUE(ok);
    EXPECT_STREQ(named->tunings[0].name, "A & B A");
}

// The restore says what it had to leave out, so that the program can keep the
// file and tell the user; a state as the writer makes it leaves nothing out.
TEST(State, RestoreReportsWhatItLeftOut)
{
    auto source = modifiedDocument();
    juce::MemoryBlock block;
    synth_state_save(*source, block);
    const auto full = juce::String::fromUTF8(static_cast<const char*>(block.getData()) + 8, (int) block.getSize() - 9);

    // Replaces the first occurrence of `what` (after `from`) in the full state.
    auto edited = [&](const char* from, const char* what, const char* with) {
        const int at = full.indexOf(full.indexOf(from), what);
        EXPECT_GE(at, 0) << what;
        return wrap(full.substring(0, at) + with + full.substring(at + (int) std::strlen(what)));
    };
    // The first element named `what` after `from`, opening and closing tags, named `with`.
    auto renamedElement = [&](const char* from, const char* what, const char* with) {
        const juce::String open = juce::String("<") + what + " ", close = juce::String("</") + what + ">";
        const int start = full.indexOf(full.indexOf(from), open);
        const int end = full.indexOf(start, close);
        EXPECT_TRUE(start >= 0 && end > start) << what;
        return wrap(full.substring(0, start) + "<" + with + " " + full.substring(start + open.length(), end) + "</"
                    + with + ">" + full.substring(end + close.length()));
    };
    auto dropElement = [&](const char* open, const char* close) {
        const int start = full.indexOf(open);
        const int end = full.indexOf(start, close) + (int) std::strlen(close);
        return wrap(full.substring(0, start) + full.substring(end));
    };
    struct Case
    {
        const char* name;
        juce::MemoryBlock state;
        synth_state_restore_report_t expected;
    };
    synth_state_restore_report_t complete;
    complete.read = true;
    auto with = [&](auto change) {
        auto r = complete;
        change(r);
        return r;
    };
    const Case cases[] = {
        { "as written", block, complete },
        { "a bank patch that is not a patch", renamedElement("<Bank", "Patch", "Match"),
          with([](auto& r) { r.patchesDropped = 1; }) },
        { "a bank patch's Base64 damaged", edited("<Bank", "\">", "\">!!"), with([](auto& r) { r.patchesDropped = 1; }) },
        { "the edited patch damaged", edited("<CurrentPatch", "\">", "\">!!"),
          with([](auto& r) { r.currentPatchDropped = true; }) },
        { "a tuning table damaged", edited("<Tunings", "index=\"0\">", "index=\"0\">!!"),
          with([](auto& r) { r.tuningsDamaged = 1; }) },
        { "a tuning with index 9", edited("<Tunings", "index=\"1\"", "index=\"9\""),
          with([](auto& r) { r.tuningsDamaged = 1; }) },
        { "a damaged attribute name", edited("<State", "internalClockTempo=", "internalClockTempa="),
          with([](auto& r) { r.settingsDamaged = 1; }) },
        { "a value out of its range", edited("<MIDIMapping", "channel=\"", "channel=\"9"),
          with([](auto& r) { r.settingsDamaged = 1; }) },
        { "a value that is not a number", edited("<State", "masterVolume=\"", "masterVolume=\"x"),
          with([](auto& r) { r.settingsDamaged = 1; }) },
        { "no MIDI mapping", dropElement("<MIDIMapping", "/>"), with([](auto& r) { r.mappingDropped = true; }) },
        { "no tunings", dropElement("<Tunings>", "</Tunings>"), with([](auto& r) { r.tuningsDropped = true; }) },
        { "no bank", dropElement("<Bank>", "</Bank>"), with([](auto& r) { r.patchesDropped = SYNTH_BANK_SIZE; }) },
        { "another root", wrap("<Bank/>"), synth_state_restore_report_t{} },
        { "no magic", juce::MemoryBlock("VC3!\x05\0\0\0<a/>", 13), synth_state_restore_report_t{} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto defaults = defaultDocument();
        auto out = defaultDocument();
        synth_state_restore_report_t r;
        r.patchesDropped = -1; // overwritten by every restore
        synth_state_load(c.state.getData(), (int) c.state.getSize(), *defaults, *out, &r);
        EXPECT_EQ(c.expected.read, r.read);
        EXPECT_EQ(c.expected.mappingDropped, r.mappingDropped);
        EXPECT_EQ(c.expected.currentPatchDropped, r.currentPatchDropped);
        EXPECT_EQ(c.expected.tuningsDropped, r.tuningsDropped);
        EXPECT_EQ(c.expected.tuningsDamaged, r.tuningsDamaged);
        EXPECT_EQ(c.expected.patchesDropped, r.patchesDropped);
        EXPECT_EQ(c.expected.settingsDamaged, r.settingsDamaged);
        EXPECT_EQ(c.expected.complete(), r.complete());
    }
}
