// Output fingerprints of the heavy module classes: each case renders a class
// over several hundred blocks (defaults, every parameter byte at 0 or at 127,
// parameters moving through modulation slots, silence before a noise burst
// and a tone, pitch sweeps with new notes) from a known random table, and
// hashes the bits of every output sample. The expected hashes were taken from
// the classes as they stood before their inner loops were restructured for
// speed, so any change to a single output bit shows here.
//
// NORVA_FINGERPRINT_PRINT=1 prints the table rows with the hashes of the
// code as built; NORVA_FINGERPRINT_DUMP=<dir> also writes each case's output
// as raw 32-bit floats (<dir>/<case>.f32), for comparing two builds sample by
// sample.
#include "base/random_table.h"
#include "support/fnv_hash.h"
#include "support/module_harness.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using norva::test::FxHarness;
using norva::test::OscHarness;

enum class Setting
{
    Defaults,     // catalogue defaults, the harness's two sines
    Zeros,        // every parameter byte at 0 but effect bytes 2 and 3 (mostly send
                  // and dry/wet) at 127
    Highest,      // every parameter byte past the bus byte at 127
    Moving,       // parameter bytes read modulation slots that move every block
    SilenceFirst, // silence, a noise burst, silence, then the sines
    Notes,        // new notes (trigger, level) on a pitch sweep, a few voices
    Wet,          // defaults with effect bytes 2 and 3 (mostly send and dry/wet) at 127
};

struct Case
{
    const char* name;
    bool osc;
    uint8_t type;
    Setting setting;
    uint64_t expected;
};

// Past the half second at which the granular processor's grains first
// reach recorded input.
constexpr int kBlocks = 800;

uint64_t fnv1a(uint64_t h, const float* x, int n)
{
    return norva::test::fnv_of_samples(x, (size_t) n, h);
}

// Deterministic noise in -1..1.
float noise(uint32_t* seed)
{
    *seed = *seed * 1664525u + 1013904223u;
    return (float) (*seed >> 8) / 8388608.0f - 1.0f;
}

// Moves slot `slot` through 0..127 and a little beyond, a different curve
// per slot.
float moving_value(int block, int slot)
{
    return 63.5f + 70.0f * std::sin(0.043f * (float) block * (1.0f + 0.37f * (float) slot) + (float) slot);
}

// The parameter bytes the settings touch: past the bus byte (effects) or
// from byte 1 (oscillators), up to the record's end.
int first_param(bool osc) { return osc ? 1 : 2; }

void set_params(uint8_t (&record)[20], bool osc, uint8_t value)
{
    for (int k = first_param(osc); k < 20; ++k)
        record[k] = value;
}

// Every parameter byte reads a moving slot; move(h, block) moves the slots
// and sweeps the pitches.
template <class Harness>
void modulate_params(Harness& h, bool osc)
{
    for (int k = first_param(osc); k < 20; ++k)
        h.modulate(k, k % 8, moving_value(0, k % 8));
}

template <class Harness>
void move(Harness& h, int block)
{
    for (int s = 0; s < 8; ++s)
        h.slots.value[s] = moving_value(block, s);
    for (float& p : h.pitches)
        p = 60.0f + 12.0f * std::sin(0.02f * (float) block);
}

std::vector<float> render_fx(const Case& c)
{
    FxHarness h(c.type);
    EXPECT_NE(h.object(), nullptr) << c.name;
    std::vector<float> main, aux;
    if (h.object() == nullptr)
        return main;
    uint32_t seed = 777u;
    switch (c.setting)
    {
    case Setting::Defaults:
        break;
    case Setting::Zeros:
        set_params(h.record, false, 0);
        h.record[2] = h.record[3] = 127;
        break;
    case Setting::Highest:
        set_params(h.record, false, 127);
        break;
    case Setting::Moving:
        modulate_params(h, false);
        h.before_block = [&h](int block) { move(h, block); };
        break;
    case Setting::SilenceFirst:
        h.feed = [&seed](int block, float* main, float* aux) {
            for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
            {
                const long i = (long) block * SYNTH_BLOCK_SIZE + n;
                const bool burst = block >= 100 && block < 104;
                const bool tone = block >= 250;
                main[n] = burst ? noise(&seed) : tone ? 0.5f * std::sin(0.0288f * (float) i) : 0.0f;
                aux[n] = tone ? 0.25f * std::sin(0.043f * (float) i) : 0.0f;
            }
        };
        break;
    case Setting::Wet:
        h.record[2] = h.record[3] = 127;
        break;
    case Setting::Notes:
        h.record[8] = 3; // voices, in the resonators
        h.before_block = [&h](int block) {
            h.triggers[SYNTH_TRIGGER_MONO] = block % 37 == 0;
            for (float& p : h.pitches)
                p = 36.0f + (float) ((block / 37) * 7 % 48) + 0.01f * (float) (block % 37);
        };
        break;
    }
    // Called directly: the harness's checks of the whole scratch share after
    // every block would take most of the time here (the sweeps and the class
    // tests run those checks).
    norva::test::FxDirectRig rig(h);
    for (int b = 0; b < kBlocks; ++b)
    {
        h.feed(b, rig.main, rig.aux);
        if (h.before_block)
            h.before_block(b);
        rig.process();
        main.insert(main.end(), rig.main, rig.main + SYNTH_BLOCK_SIZE);
        aux.insert(aux.end(), rig.aux, rig.aux + SYNTH_BLOCK_SIZE);
    }
    main.insert(main.end(), aux.begin(), aux.end());
    return main;
}

std::vector<float> render_osc(const Case& c)
{
    OscHarness h(c.type);
    EXPECT_NE(h.object(), nullptr) << c.name;
    std::vector<float> out;
    if (h.object() == nullptr)
        return out;
    // A new note every 37 blocks (at block 0 too), at a level that varies.
    h.before_block = [&h](int block) {
        h.retrigger = block % 37 == 0;
        h.level = 0.3f + 0.07f * (float) (block / 37 % 10);
    };
    switch (c.setting)
    {
    case Setting::Defaults:
    case Setting::SilenceFirst:
    case Setting::Wet:
        break;
    case Setting::Zeros:
        set_params(h.record, true, 0);
        break;
    case Setting::Highest:
        set_params(h.record, true, 127);
        break;
    case Setting::Moving:
        modulate_params(h, true);
        h.before_block = [&h](int block) {
            h.retrigger = block % 23 == 0;
            h.level = 0.8f;
            move(h, block);
        };
        break;
    case Setting::Notes:
        h.record[8] = 3; // voices
        h.before_block = [&h](int block) {
            h.retrigger = block % 29 == 0;
            h.level = 0.2f + 0.1f * (float) (block / 29 % 8);
            for (float& p : h.pitches)
                p = 24.0f + (float) ((block / 29) * 11 % 72) + 0.02f * (float) (block % 29);
        };
        break;
    }
    EXPECT_TRUE(h.render(kBlocks, &out)) << c.name;
    return out;
}

constexpr Setting kAll[] = {Setting::Defaults, Setting::Zeros,        Setting::Highest, Setting::Moving,
                            Setting::SilenceFirst, Setting::Notes, Setting::Wet};
const char* setting_name(Setting s)
{
    static const char* const names[] = {"defaults", "zeros", "highest", "moving", "silence_first", "notes", "wet"};
    return names[(int) s];
}

struct Class
{
    const char* name;
    bool osc;
    uint8_t type;
    uint64_t expected[7]; // by Setting
};

// Hashes of today's output (see the top of the file).
const Class kClasses[] = {
    {"fx_modal_resonator", false, 1,
     {0xdb455a2f5e2399a5ull, 0x6ebf9868d0e29aa6ull, 0xe34313067f6222baull,
      0xed3b691016d0e849ull, 0x72eaa1e45772b86full, 0xda5ce977afc653baull, 0x0f0dd4a685cc15b0ull}},
    {"fx_string_resonator", false, 2,
     {0x999af59fd414dab5ull, 0xe8c294faa2d84806ull, 0x29cb1d623b95f44bull,
      0x5a99ae6549131fccull, 0x4a146fdd563657efull, 0x6f97e5d766d4cbabull, 0xd9ba42ee59d7601eull}},
    // The snare drum's row: its one-loop form with the saturated loop return,
    // before the restructuring.
    {"fx_snare_drum", false, 3,
     {0xa70cf71af696abc9ull, 0x03c305b76563e353ull, 0xe283e5a699423a2dull,
      0x1b63b30c95d33badull, 0x4f2c216cac91bb5full, 0xa70cf71af696abc9ull, 0xf5a20f6327a939b2ull}},
    {"fx_formant_filter", false, 4,
     {0x26a5be838618ee33ull, 0xd876674f00e74997ull, 0x4c52d3b71e6c05d1ull,
      0x23e6c1c25e8193e9ull, 0xdedafe09c0c7d707ull, 0x26a5be838618ee33ull, 0x38410fa4689f5038ull}},
    {"fx_filter_ladder", false, 8,
     {0x2345fd55fe11690eull, 0xd9a9b832e9bf7420ull, 0xd27afb08b2079891ull,
      0x39c2807058c74958ull, 0xbded2c8ea97cca44ull, 0x2345fd55fe11690eull, 0x2345fd55fe11690eull}},
    {"fx_vca", false, 10,
     {0x60cc00f3366c93fcull, 0xef9d490072710063ull, 0xef9d490072710063ull,
      0xf4cbe0b66752600cull, 0xe60d2b226451f794ull, 0x60cc00f3366c93fcull, 0xef9d490072710063ull}},
    {"fx_booster", false, 14,
     {0x2f2618cf9be75c38ull, 0x60d4d4ac069f0630ull, 0x60d4d4ac069f0630ull,
      0x05b5eae9521b1d0dull, 0xa5a77b4576a28d4full, 0x2f2618cf9be75c38ull, 0x60d4d4ac069f0630ull}},
    {"fx_drive", false, 19,
     {0x3d079e2543cb2b89ull, 0x58a2b1f0254e684eull, 0x58a2b1f0254e684eull,
      0x2caec0457ffd1dcfull, 0x5fe7fa55dd085351ull, 0x3d079e2543cb2b89ull, 0x58a2b1f0254e684eull}},
    {"fx_bitcrusher", false, 20,
     {0xb58fdfe05ed59e1bull, 0x77ca92ad43c94596ull, 0x6e68022922c37480ull,
      0x6edb3deed7cc233dull, 0x7231a333922932c6ull, 0xb58fdfe05ed59e1bull, 0x77ca92ad43c94596ull}},
    // Changed on purpose: the fold curve's offset at rest (156/32767) removed.
    {"fx_crossfolder", false, 21,
     {0xe7ccb9b93b764c4eull, 0x13fe61dc6d6109ddull, 0xf10c3f497ca550abull,
      0xd0af17d5a52c636eull, 0x06725ddaddb8fa86ull, 0xe7ccb9b93b764c4eull, 0xf236ec5a57e42733ull}},
    {"fx_fm_operator", false, 29,
     {0x530666b79a9202ddull, 0x76cad04e669ee05dull, 0x1db32545798778ddull,
      0x218e846b8941305dull, 0x5a8374e5cbe1bc06ull, 0x5f649eb9d979d05dull, 0x6c873741f6af65ddull}},
    {"fx_delay", false, 30,
     {0x44d342fb085d690aull, 0x53a9593b782e2e6dull, 0x0101d5cc803122bdull,
      0xe6d1b872b506316eull, 0x32fb0afc85296bc5ull, 0x44d342fb085d690aull, 0x395689b498b5d78aull}},
    // Highest and moving changed on purpose: damping 127 no longer freezes
    // the loop's low-pass (highest was silent).
    {"fx_reverb", false, 34,
     {0xd6e6248db456e02bull, 0x75d1fd2832481a5bull, 0x65bf0a12d8d2a125ull,
      0x17b22afc607e26dcull, 0x27c45df52f5bb407ull, 0xd6e6248db456e02bull, 0x13a2458f2a2dead1ull}},
    {"fx_granular_processor", false, 35,
     {0xeace51511f0b1241ull, 0x0101d5cc803122bdull, 0xea4b8624984779acull,
      0x3f833f8965ad5779ull, 0xd42380cf81c28ecfull, 0x420f40ad04a5b1a8ull, 0x9074839ecb89ddb6ull}},
    // Both changed on purpose: a strike gives every mode the share plain
    // noise gives it on average (an impulse for the bank, a period with
    // every harmonic at one level for the string), not a share of chance.
    {"osc_modal_resonator", true, 12,
     {0x6466e931d3a872d9ull, 0xa1e602f750cd87e6ull, 0x42f34b03198b0b98ull,
      0x3e474175bec32104ull, 0x6466e931d3a872d9ull, 0xdf40c5d23b9d44b0ull, 0x6466e931d3a872d9ull}},
    {"osc_string_resonator", true, 13,
     {0x0563a4a377d05f25ull, 0xeee6817922886da3ull, 0xd6614c4572c0c552ull,
      0x9001295fae88e076ull, 0x0563a4a377d05f25ull, 0x0a4f880b8674e1f7ull, 0x0563a4a377d05f25ull}},
};

TEST(ModuleFingerprints, TodaysOutputBitForBit)
{
    const char* print = std::getenv("NORVA_FINGERPRINT_PRINT");
    const char* dump = std::getenv("NORVA_FINGERPRINT_DUMP");
    for (const Class& k : kClasses)
    {
        uint64_t got[7];
        for (Setting s : kAll)
        {
            const Case c{k.name, k.osc, k.type, s, k.expected[(int) s]};
            // The same random table for every case.
            synth_random_generator_set_state(0x5eed1234abcdull);
            synth_random_table_init();
            const std::vector<float> y = k.osc ? render_osc(c) : render_fx(c);
            ASSERT_EQ(y.size(), (size_t) kBlocks * SYNTH_BLOCK_SIZE * (k.osc ? 1 : 2)) << k.name;
            got[(int) s] = fnv1a(0xcbf29ce484222325ull, y.data(), (int) y.size());
            if (dump != nullptr && dump[0] != '\0')
            {
                const std::string path = std::string(dump) + "/" + k.name + "_" + setting_name(s) + ".f32";
                if (FILE* f = std::fopen(path.c_str(), "wb"))
                {
                    std::fwrite(y.data(), sizeof(float), y.size(), f);
                    std::fclose(f);
                }
            }
            EXPECT_EQ(got[(int) s], k.expected[(int) s]) << k.name << " " << setting_name(s);
        }
        if (print != nullptr && print[0] == '1')
        {
            std::printf("    {\"%s\", %s, %d,\n     {", k.name, k.osc ? "true" : "false", (int) k.type);
            for (int s = 0; s < 7; ++s)
                std::printf("0x%016" PRIx64 "ull%s", got[s], s == 6 ? "}},\n" : s == 2 ? ",\n      " : ", ");
        }
    }
}

} // namespace
