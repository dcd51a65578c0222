// One-byte damage to the program's two settings files, wholesale: the
// standalone file S (a user's 200-slot bank in its saved state) and the
// editor's file E, each as the program saves it. At every byte of the XML
// around the state value, and at 2,000 places inside it, the byte is replaced
// by a quote, '=', '<', '>', a space, a letter, a digit, NUL and 0xFF, deleted,
// and a byte is inserted before it. Every text must be set aside and reported,
// or restore exactly what was saved (the document and the settings as a
// whole): never read as something else. The judgement and the restore run as
// the start-up runs them, without a window; the places are fixed (no seed of
// the system's). Each group of places is a test of its own, so that CTest can
// run them side by side. At the end, every byte value at every place of two
// small files.
#include "savedfiles/saved_files_support.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <optional>
#include <tuple>
#include <malloc.h>
#include <memory>
#include <vector>

using namespace saved_files_test;

namespace
{
// The message manager the settings' change messages need, on the test thread.
class JuceEnvironment final : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // Each text is a few hundred kilobytes, copied a few times by the
        // reading: kept in the heap rather than mapped and unmapped each time.
        mallopt(M_MMAP_THRESHOLD, 64 << 20);
        mallopt(M_TRIM_THRESHOLD, 256 << 20);
        juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }
    void TearDown() override { juce = nullptr; }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
};
[[maybe_unused]] ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new JuceEnvironment);

constexpr int kindCount = 11;
const char* const kindNames[kindCount] = { "quote", "=", "<", ">", "space", "letter", "digit", "NUL", "0xFF", "deleted", "inserted" };

// The text with the change of `kind` at `at`; empty when the change leaves
// the text as it was (a quote put where a quote is).
std::optional<juce::MemoryBlock> changed(const juce::MemoryBlock& m, size_t at, int kind)
{
    const auto original = (char) m[at];
    const char substitutes[9] = { '"', '=', '<', '>', ' ', original == 'x' ? 'y' : 'x', original == '7' ? '3' : '7', '\0',
                                  (char) 0xff };
    juce::MemoryBlock out(m);
    if (kind < 9)
    {
        if (substitutes[kind] == original)
            return std::nullopt;
        out[at] = substitutes[kind];
    }
    else if (kind == 9)
        out.removeSection(at, 1);
    else
        out.insert(&substitutes[at % 9], 1, at); // each of the nine in turn
    return out;
}

struct Counts
{
    std::array<int, kindCount> setAside {}, identical {}, failed {}, unchanged {};
};

void print(const char* file, const char* where, size_t places, const Counts& c)
{
    std::printf("%s, %s (%zu places): change: set aside / restored identical / failure (unchanged)\n", file, where, places);
    int totals[3] = {};
    for (int k = 0; k < kindCount; ++k)
    {
        std::printf("  %-9s %6d / %5d / %d (%d)\n", kindNames[k], c.setAside[(size_t) k], c.identical[(size_t) k],
                    c.failed[(size_t) k], c.unchanged[(size_t) k]);
        totals[0] += c.setAside[(size_t) k];
        totals[1] += c.identical[(size_t) k];
        totals[2] += c.failed[(size_t) k];
    }
    std::printf("  %-9s %6d / %5d / %d\n", "all", totals[0], totals[1], totals[2]);
    std::fflush(stdout);
}

// The outcome of one start on `bytes`, as the application's start-up takes
// it: judged, and when judged sound, read by JUCE, restored into `processor`
// (back at the factory document first) and the restore checked.
enum class Result
{
    setAside,
    identical,
    failed
};

struct Campaign
{
    bool standalone;
    SavedFile saved;
    std::unique_ptr<NorvaProcessor> processor;
    std::unique_ptr<synth_document_t> factory;
    int judgedSetAside = 0;
    int diskEvery = 40;

    explicit Campaign(bool s) : standalone(s)
    {
        TempFolder temp;
        saved = standalone ? saveStandaloneFile(temp.getFile()) : saveEditorFile(temp.getFile());
        if (standalone)
        {
            processor = std::make_unique<NorvaProcessor>();
            factory = std::make_unique<synth_document_t>(processor->document);
        }
    }

    // A campaign on a file already saved (a standalone file holds no state:
    // the document stays the factory one).
    Campaign(bool s, SavedFile file) : standalone(s), saved(std::move(file))
    {
        if (standalone)
        {
            processor = std::make_unique<NorvaProcessor>();
            factory = std::make_unique<synth_document_t>(processor->document);
            saved.document = std::make_unique<synth_document_t>(*factory);
        }
    }

    const NOESettings::KeyTable& keys() const
    {
        return standalone ? NOESettings::standaloneKeys() : NOESettings::editorKeys();
    }

    Result start(const juce::MemoryBlock& bytes)
    {
        // The judgement, as the start runs it before JUCE reads the file: a
        // text it rejects is moved aside unchanged and named in the alert (every
        // 40th such text is taken through the whole start to show it).
        if (!NOESettings::settingsTextIsSound(bytes.getData(), bytes.getSize(), keys()))
            return ++judgedSetAside % diskEvery == 1 ? startFromDisk(bytes) : Result::setAside;
        return startFromDisk(bytes);
    }

    Result startFromDisk(const juce::MemoryBlock& bytes)
    {
        TempFolder temp;
        const auto folder = temp.getFile();
        const auto options = standalone ? appOptions(folder) : editorOptions(folder);
        const auto file = options.getDefaultFile();
        writeBytes(file, bytes.getData(), bytes.getSize());
        juce::StringArray notices;
        juce::PropertiesFile* settings = nullptr;
        std::unique_ptr<Start> start;
        juce::ApplicationProperties properties;
        if (standalone)
        {
            std::memcpy(&processor->document, factory.get(), sizeof *factory);
            start = std::make_unique<Start>(folder, *processor);
            notices = start->notices;
            settings = start->settings;
        }
        else
        {
            properties.setStorageParameters(options);
            std::optional<juce::File> kept;
            settings = NOESettings::openUserSettings(properties, &kept);
            if (kept)
                notices.add(NOESavedFiles::settingsUnreadable(file, *kept));
        }
        const auto kept = keptFiles(folder, file.getFileName());
        if (notices.isEmpty())
        {
            const bool same = kept.isEmpty() && settings->getAllProperties() == saved.values
                              && (!standalone || sameDocument(*saved.document, processor->document));
            return same ? Result::identical : Result::failed;
        }
        const bool reported = notices.size() == 1 && kept.size() == 1 && contentOf(kept[0]) == bytes
                              && notices[0].contains(kept[0].getFullPathName());
        return reported ? Result::setAside : Result::failed;
    }

    // Runs every change at `places`; returns the counts.
    Counts run(const std::vector<size_t>& places)
    {
        Counts c;
        for (const size_t at : places)
            for (int k = 0; k < kindCount; ++k)
            {
                const auto text = changed(saved.bytes, at, k);
                if (!text)
                {
                    ++c.unchanged[(size_t) k];
                    continue;
                }
                switch (start(*text))
                {
                    case Result::setAside: ++c.setAside[(size_t) k]; break;
                    case Result::identical: ++c.identical[(size_t) k]; break;
                    case Result::failed:
                        ++c.failed[(size_t) k];
                        ADD_FAILURE() << kindNames[k] << " at byte " << at << " of " << saved.bytes.getSize()
                                      << " was neither set aside and reported nor restored exactly";
                        break;
                }
            }
        return c;
    }

    // The bytes of the state value (empty for the editor's file).
    juce::Range<size_t> stateValue() const
    {
        if (!standalone)
            return {};
        const auto r = stateValueIn(saved.bytes);
        return { (size_t) r.getStart(), (size_t) r.getEnd() };
    }
};

// Every place outside the state value, in `shards` interleaved parts.
std::vector<size_t> aroundTheState(const Campaign& c, int shard, int shards)
{
    std::vector<size_t> places;
    const auto value = c.stateValue();
    for (size_t i = 0, n = 0; i < c.saved.bytes.getSize(); ++i)
        if (!value.contains(i) && (int) (n++ % (size_t) shards) == shard)
            places.push_back(i);
    return places;
}

// 2,000 places inside the state value, spread over it by a fixed sequence
// (its first and last byte among them), in `shards` interleaved parts.
std::vector<size_t> insideTheState(const Campaign& c, int shard, int shards)
{
    const auto value = c.stateValue();
    const size_t length = value.getLength(), count = 2000;
    std::vector<size_t> places;
    uint32_t lcg = 12345;
    for (size_t k = 0; k < count; ++k)
    {
        lcg = lcg * 1664525u + 1013904223u;
        const size_t step = length / count;
        size_t at = k == 0 ? 0 : k == count - 1 ? length - 1 : k * step + (lcg >> 8) % std::max<size_t>(step, 1);
        if ((int) (k % (size_t) shards) == shard)
            places.push_back(value.getStart() + std::min(at, length - 1));
    }
    return places;
}

constexpr int aroundShards = 2, insideShards = 4;
} // namespace

class SavedFileCampaignAroundTheState : public ::testing::TestWithParam<int>
{
};

TEST_P(SavedFileCampaignAroundTheState, EveryChangeIsSetAsideOrRestoresExactly)
{
    Campaign campaign(true);
    ASSERT_GT(campaign.stateValue().getLength(), 100000u); // a whole bank
    std::printf("S: %zu bytes, the state value %zu of them\n", campaign.saved.bytes.getSize(),
                campaign.stateValue().getLength());
    const auto places = aroundTheState(campaign, GetParam(), aroundShards);
    const auto counts = campaign.run(places);
    const auto where = "around the state value, part " + std::to_string(GetParam() + 1) + " of " + std::to_string(aroundShards);
    print("S", where.c_str(), places.size(), counts);
}
INSTANTIATE_TEST_SUITE_P(StandaloneFile, SavedFileCampaignAroundTheState, ::testing::Range(0, aroundShards));

class SavedFileCampaignInsideTheState : public ::testing::TestWithParam<int>
{
};

TEST_P(SavedFileCampaignInsideTheState, EveryChangeIsSetAsideOrRestoresExactly)
{
    Campaign campaign(true);
    const auto places = insideTheState(campaign, GetParam(), insideShards);
    const auto counts = campaign.run(places);
    const auto where = "inside the state value, part " + std::to_string(GetParam() + 1) + " of " + std::to_string(insideShards);
    print("S", where.c_str(), places.size(), counts);
}
INSTANTIATE_TEST_SUITE_P(StandaloneFile, SavedFileCampaignInsideTheState, ::testing::Range(0, insideShards));

TEST(SavedFileCampaign, EveryChangeToTheEditorFileIsSetAsideOrRestoresExactly)
{
    Campaign campaign(false);
    const auto places = aroundTheState(campaign, 0, 1);
    const auto counts = campaign.run(places);
    print("E", "every byte", places.size(), counts);
}

// ---------------------------------------------------------------------------
// Every byte value at every place of two small files the program writes: the
// editor's file, and a standalone file of a first run that ended before its
// first quit (the devices and two more values, no state yet). At each byte,
// each of the 256 values in its place and inserted before it, and the byte
// deleted (and each value appended at the end). Each text is set aside and
// reported, or reads as exactly what was saved.
// ---------------------------------------------------------------------------
namespace
{
SavedFile saveFirstRunFile(const juce::File& folder)
{
    juce::ApplicationProperties properties;
    properties.setStorageParameters(appOptions(folder));
    auto* settings = properties.getUserSettings();
    auto setup = std::make_unique<juce::XmlElement>("DEVICESETUP");
    setup->setAttribute("deviceType", "JACK");
    setup->setAttribute("audioOutputDeviceName", "system");
    setup->setAttribute("audioInputDeviceName", "");
    setup->createNewChildElement("MIDIINPUT")->setAttribute("identifier", "a&b");
    settings->setValue("audioSetup", setup.get());
    settings->setValue("shouldMuteInput", true);
    settings->setValue("lastStateFile", juce::String(juce::CharPointer_UTF8("/home/me/\xc3\xa9t\xc3\xa9/s.bin")));
    settings->setValue("keyOfANewerVersion", "<kept>");
    EXPECT_TRUE(NOESavedFiles::saveIfNeeded(*settings).wasOk());
    SavedFile saved;
    saved.bytes = contentOf(settings->getFile());
    saved.values = settings->getAllProperties();
    return saved;
}

// Variants `first` to `last` (of variantCount(size)) of a text: for place p,
// 0-255 the value v in its place, 256 the byte deleted, 257-512 v inserted
// before it; past the last byte, the values appended.
constexpr size_t perPlace = 513;
size_t variantCount(size_t size)
{
    return size * perPlace + 256;
}

std::optional<juce::MemoryBlock> variant(const juce::MemoryBlock& m, size_t n)
{
    const size_t at = n / perPlace, k = n % perPlace;
    juce::MemoryBlock out(m);
    if (at == m.getSize())
    {
        const char v = (char) k;
        out.append(&v, 1);
    }
    else if (k < 256)
    {
        if ((uint8_t) m[at] == k)
            return std::nullopt;
        out[at] = (char) k;
    }
    else if (k == 256)
        out.removeSection(at, 1);
    else
    {
        const char v = (char) (k - 257);
        out.insert(&v, 1, at);
    }
    return out;
}

void runEveryByte(bool standalone, int shard, int shards)
{
    TempFolder temp;
    Campaign campaign(standalone, standalone ? saveFirstRunFile(temp.getFile()) : saveEditorFile(temp.getFile()));
    campaign.diskEvery = 2000;
    const auto& bytes = campaign.saved.bytes;
    const size_t count = variantCount(bytes.getSize());
    int results[3] = {}, unchanged = 0;
    for (size_t n = (size_t) shard; n < count; n += (size_t) shards)
    {
        const auto text = variant(bytes, n);
        if (!text)
        {
            ++unchanged;
            continue;
        }
        const auto result = campaign.start(*text);
        ++results[(int) result];
        if (result == Result::failed)
            ADD_FAILURE() << "variant " << n % perPlace << " at byte " << n / perPlace << " of " << bytes.getSize()
                          << " was neither set aside and reported nor read exactly";
    }
    std::printf("%s (%zu bytes), part %d of %d: %d set aside, %d read exactly, %d failed, %d unchanged\n",
                standalone ? "S of a first run" : "E", bytes.getSize(), shard + 1, shards, results[0], results[1],
                results[2], unchanged);
    std::fflush(stdout);
}

constexpr int everyByteShards = 2;
} // namespace

class SavedFileCampaignEveryByte : public ::testing::TestWithParam<std::tuple<bool, int>>
{
};

TEST_P(SavedFileCampaignEveryByte, EveryValueDeletionAndInsertionIsSetAsideOrReadExactly)
{
    runEveryByte(std::get<0>(GetParam()), std::get<1>(GetParam()), everyByteShards);
}
INSTANTIATE_TEST_SUITE_P(SmallFiles, SavedFileCampaignEveryByte,
                         ::testing::Combine(::testing::Bool(), ::testing::Range(0, everyByteShards)));
