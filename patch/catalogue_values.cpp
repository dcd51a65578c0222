// Value types and list entries. Entries carry stable codes: records store a list value as its
// entry's code, so the order of a list may change without breaking stored patches.
#include "patch/catalogue.h"
#include "patch/formatters.h"

namespace {

struct entry_row
{
    const char* id;
    const char* label;
    const char* short_label;
    uint8_t code;
    const char* description = ""; // shown in the status bar when the entry is hovered
};

// An entry group covers a contiguous run of entries, first..last.
struct group_row
{
    const char* id;
    const char* label;
    const char* description;
    uint8_t first, last;
};

template <size_t G>
constexpr std::array<metapatch_entry_group_t, G> make_groups(const group_row (&rows)[G])
{
    std::array<metapatch_entry_group_t, G> out{};
    for (size_t g = 0; g < G; ++g)
    {
        out[g] = metapatch_entry_group_t{ rows[g].id, rows[g].label, "", rows[g].description, {}, 0 };
        for (int i = rows[g].first; i <= rows[g].last; ++i)
            out[g].entries[out[g].count++] = (uint8_t) i;
    }
    return out;
}

template <size_t N>
constexpr std::array<metapatch_value_entry_t, N> make_entries_in(const entry_row (&rows)[N], const group_row* groups, size_t G)
{
    std::array<metapatch_value_entry_t, N> out{};
    for (size_t i = 0; i < N; ++i)
    {
        uint8_t group = METAPATCH_NO_GROUP;
        for (size_t g = 0; g < G; ++g)
            if (i >= groups[g].first && i <= groups[g].last)
                group = (uint8_t) g;
        out[i] = metapatch_value_entry_t{ rows[i].id, rows[i].label, rows[i].short_label, rows[i].description, group, 0, 0, (uint8_t) i,
                                          { 0, 0, 0, 0 }, rows[i].code };
    }
    return out;
}

template <size_t N, size_t G>
constexpr std::array<metapatch_value_entry_t, N> make_entries(const entry_row (&rows)[N], const group_row (&groups)[G])
{
    return make_entries_in(rows, groups, G);
}

template <size_t N>
constexpr std::array<metapatch_value_entry_t, N> make_entries(const entry_row (&rows)[N])
{
    return make_entries_in(rows, nullptr, 0);
}

// Stable code -> entry index; METAPATCH_NO_ENTRY for codes no entry has.
template <size_t N>
constexpr std::array<uint8_t, 128> make_decode(const std::array<metapatch_value_entry_t, N>& entries)
{
    std::array<uint8_t, 128> out{};
    for (auto& b : out)
        b = METAPATCH_NO_ENTRY;
    for (size_t i = 0; i < N; ++i)
        if (entries[i].code < 128)
            out[entries[i].code] = (uint8_t) i;
    return out;
}

template <size_t N>
constexpr std::array<metapatch_value_entry_t, N> with_none_flag(std::array<metapatch_value_entry_t, N> entries)
{
    entries[0].none_flag = 1;
    return entries;
}

// Sub-group starts and the modules that produce the value sources.
template <size_t N>
constexpr std::array<metapatch_value_entry_t, N> with_value_source_marks(std::array<metapatch_value_entry_t, N> e)
{
    constexpr int velenv = 11, mod1 = 12, macro1 = 28, constant = 45;
    e[macro1 + 4].subgroup_start = 1;  // macro5, first of "Vibrate"
    e[macro1 + 7].subgroup_start = 1;  // macro8, first of "Diffuse"
    e[macro1 + 11].subgroup_start = 1; // macro12, first of "Global"
    e[constant].subgroup_start = 1;
    e[velenv].producer[0] = METAPATCH_SECTION_GENERAL;
    e[velenv].producer[1] = METAPATCH_GENERAL_VELOCITY_ENVELOPE;
    e[velenv].producer[3] = METAPATCH_PRODUCER_OUTPUT;
    for (int m = 0; m < 16; ++m)
    {
        e[mod1 + m].producer[0] = METAPATCH_SECTION_MOD;
        e[mod1 + m].producer[1] = (uint8_t) m;
        e[mod1 + m].producer[3] = METAPATCH_PRODUCER_OUTPUT;
    }
    // The matrix parameter of macro k skips `morph` (parameter 11).
    for (int k = 0; k < 14; ++k)
    {
        e[macro1 + k].producer[0] = METAPATCH_SECTION_GENERAL;
        e[macro1 + k].producer[1] = METAPATCH_GENERAL_MACROS;
        e[macro1 + k].producer[2] = (uint8_t) (k < 11 ? k : k + 1);
        e[macro1 + k].producer[3] = METAPATCH_PRODUCER_PARAM;
    }
    return e;
}

constexpr metapatch_value_type_t continuous(const char* id, metapatch_formatter_t formatter, uint8_t bipolar,
                                            uint8_t numeric, uint8_t role, uint8_t reference)
{
    return metapatch_value_type_t{ id, formatter, nullptr, 0, nullptr, numeric, bipolar, 0, 127, role,
                                   METAPATCH_KIND_CONTINUOUS, nullptr, 0, nullptr, reference };
}

constexpr metapatch_value_type_t range(const char* id, uint8_t min, uint8_t max, uint8_t role, uint8_t reference)
{
    return metapatch_value_type_t{ id, nullptr, nullptr, 0, nullptr, 0, 0, min, max, role,
                                   METAPATCH_KIND_RANGE, nullptr, 0, nullptr, reference };
}

constexpr std::span<const metapatch_entry_group_t> no_groups{};

template <size_t N>
constexpr metapatch_value_type_t list(const char* id, const std::array<metapatch_value_entry_t, N>& entries,
                                      const uint8_t* decode, std::span<const metapatch_entry_group_t> groups,
                                      metapatch_describer_t describer, uint8_t role, uint8_t reference)
{
    return metapatch_value_type_t{ id, nullptr, groups.empty() ? nullptr : groups.data(), groups.size(), describer, 0, 0,
                                   0, (uint8_t) (N - 1), role, METAPATCH_KIND_LIST, entries.data(), N, decode,
                                   reference };
}

constexpr entry_row vt_osc_type_rows[] = {
    { "none", "None", "None", metapatch_osc_type_codes[0],
      "No oscillator: the slot stays silent." },
    { "bow", "Bow", "Bow", metapatch_osc_type_codes[1],
      "Bowing noise: rough friction mixed with white noise through a low-pass filter, for exciting resonators." },
    { "wind", "Wind", "Wind", metapatch_osc_type_codes[2],
      "Wind noise: stored noise read at a variable speed through a diffuser, for breath and air." },
    { "strike", "Strike", "Strike", metapatch_osc_type_codes[3],
      "Percussive noise: sampled hits, single impulses or bouncing particles on each trigger." },
    { "noise", "White noise", "Noise", metapatch_osc_type_codes[4],
      "Plain white noise." },
    { "zarni_nois", "Zarni NOIS", "NOIS", metapatch_osc_type_codes[5],
      "White noise through a resonant filter that moves from low-pass to high-pass, tuned to the note." },
    { "zarni_twnq", "Zarni TWNQ", "TWNQ", metapatch_osc_type_codes[6],
      "White noise ringing two tuned resonant peaks a variable interval apart." },
    { "zarni_clkn", "Zarni CLKN", "CLKN", metapatch_osc_type_codes[7],
      "A short random sample looped at the note's pitch, from buzz to noise." },
    { "zarni_clou", "Zarni CLOU", "CLOU", metapatch_osc_type_codes[8],
      "A granular cloud of sine grains around the note's pitch." },
    { "zarni_prtc", "Zarni PRTC", "PRTC", metapatch_osc_type_codes[9],
      "Random particle impacts ringing three detuned resonators, like drops or rain." },
    { "zarni_qpsk", "Zarni QPSK", "QPSK", metapatch_osc_type_codes[10],
      "A telecommunication-style carrier keyed by four-phase data, for digital chatter." },
    { "zarni_toy", "Zarni TOY*", "TOY*", metapatch_osc_type_codes[11],
      "A circuit-bent toy: an 8-bit sawtooth, bit-crushed and sampled at a low clock." },
    { "modal_resonator", "Modal resonator", "Modal", metapatch_osc_type_codes[12],
      "A struck structure of tuned modes (bars, plates, bells), up to three notes ringing together." },
    { "string_resonator", "String resonator", "String", metapatch_osc_type_codes[13],
      "A plucked string model, up to three notes ringing together." },
    { "ventalo", "Ventalo", "Ventalo", metapatch_osc_type_codes[14],
      "A blown wind instrument model with four instruments: Reed One, Flute, Duduk and Corvinet." },
    { "brass", "Brass", "Brass", metapatch_osc_type_codes[15],
      "A lip-driven brass instrument model that plays from the breath (notes 47 to 86)." },
    { "zarni_pluk", "Zarni PLUK", "PLUK", metapatch_osc_type_codes[16],
      "A plucked string with three alternating string voices." },
    { "zarni_bowd", "Zarni BOWD", "BOWD", metapatch_osc_type_codes[17],
      "A bowed string with a friction model and a body filter." },
    { "zarni_blow", "Zarni BLOW", "BLOW", metapatch_osc_type_codes[18],
      "A single-reed bore played by the breath." },
    { "zarni_flut", "Zarni FLUT", "FLUT", metapatch_osc_type_codes[19],
      "A flute with an air jet and a bore played by the breath." },
    { "tonewheel_organ", "Drawbar organ", "ORGAN", metapatch_osc_type_codes[20],
      "A drawbar organ with built-in registrations, key click and percussion." },
    { "melodica", "Free Reed", "FreeRd", metapatch_osc_type_codes[21],
      "A free-reed instrument played by the breath, with articulated note changes." },
    { "zarni_bell", "Zarni BELL", "BELL", metapatch_osc_type_codes[22],
      "A bell of eleven sine partials, struck on each note." },
    { "zarni_drum", "Zarni DRUM", "DRUM", metapatch_osc_type_codes[23],
      "A metal drum of six sine partials with filtered noise." },
    { "zarni_kick", "Zarni KICK", "KICK", metapatch_osc_type_codes[24],
      "An analog-style bass drum." },
    { "zarni_cymb", "Zarni CYMB", "CYMB", metapatch_osc_type_codes[25],
      "A cymbal of six square waves and clocked noise." },
    { "zarni_snar", "Zarni SNAR", "SNAR", metapatch_osc_type_codes[26],
      "An analog-style snare drum with body resonances and noise." },
    { "sine", "Sine wave", "Sine", metapatch_osc_type_codes[27],
      "A pure sine wave." },
    { "triangle", "Triangle wave", "Tri", metapatch_osc_type_codes[28],
      "A band-limited triangle wave, soft and hollow." },
    { "square", "Square wave", "Square", metapatch_osc_type_codes[29],
      "A band-limited pulse wave with adjustable width." },
    { "sawtooth", "Sawtooth wave", "Saw", metapatch_osc_type_codes[30],
      "A band-limited sawtooth wave, bright and full." },
    { "va", "Virtual analog", "VA", metapatch_osc_type_codes[31],
      "A virtual-analog oscillator that morphs from sine through triangle, saw and square to a thin pulse." },
    { "zarni_sub", "Zarni SUB", "SUB", metapatch_osc_type_codes[32],
      "A pulse or double sawtooth with a square sub-oscillator below." },
    { "zarni_csaw", "Zarni CSAW", "CSAW", metapatch_osc_type_codes[33],
      "A sawtooth with a held notch before each rise, for a nasal bite." },
    { "zarni_morph", "Zarni MORPH", "MORPH", metapatch_osc_type_codes[34],
      "A waveform morph from triangle through saw and square to pulse, with filter and overdrive." },
    { "zarni_sawsqr", "Zarni SAWSQR", "SAWSQR", metapatch_osc_type_codes[35],
      "Two sawtooths summed and cross-faded into a pulse." },
    { "zarni_fold", "Zarni FOLD", "FOLD", metapatch_osc_type_codes[36],
      "A wavefolded sine or triangle, bright and metallic when folded hard." },
    { "zarni_sync", "Zarni SYNC", "SYNC", metapatch_osc_type_codes[37],
      "A hard-synced pair of oscillators, the classic sweeping sync sound." },
    { "zarni_x3", "Zarni X3", "X3", metapatch_osc_type_codes[38],
      "Three oscillators of one waveform at the note and two set intervals, for chords and fifths." },
    { "zarni_sawswarm", "Zarni SAWSWARM", "SAWSWARM", metapatch_osc_type_codes[39],
      "Seven detuned sawtooths through a resonant high-pass filter, a supersaw." },
    { "zarni_sawcomb", "Zarni SAWCOMB", "SAWCOMB", metapatch_osc_type_codes[40],
      "A sawtooth through a tuned comb filter with feedback." },
    { "zarni_buzz", "Zarni BUZZ", "BUZZ", metapatch_osc_type_codes[41],
      "Two band-limited pulse trains whose number of harmonics can be swept." },
    { "zarni_vosm", "Zarni VOSM", "VOSM", metapatch_osc_type_codes[42],
      "A voice simulator: two formant oscillators synced to a carrier." },
    { "zarni_vowl", "Zarni VOWL", "VOWL", metapatch_osc_type_codes[43],
      "An early speech synthesizer with vowels and consonants." },
    { "zarni_vfof", "Zarni VFOF", "VFOF", metapatch_osc_type_codes[44],
      "A vowel of five formants filtering a sawtooth." },
    { "zarni_harm", "Zarni HARM", "HARM", metapatch_osc_type_codes[45],
      "Twelve harmonics whose levels follow a movable peak, for additive sweeps." },
    { "zarni_fm", "Zarni FM", "FM", metapatch_osc_type_codes[46],
      "A two-operator sine FM pair in three connections." },
    { "meow", "Saw FM", "SawFM", metapatch_osc_type_codes[47],
      "A sawtooth cross-faded with a second, frequency-modulated sawtooth." },
    { "zarni_zpdf", "Zarni ZPDF", "ZPDF", metapatch_osc_type_codes[48],
      "Phase-distortion imitations of resonant filters." },
    { "zarni_wtbl", "Zarni WTBL", "WTBL", metapatch_osc_type_codes[49],
      "Twenty wavetables of single-cycle waves, swept by a knob." },
    { "zarni_wmap", "Zarni WMAP", "WMAP", metapatch_osc_type_codes[50],
      "A 16 by 16 map of waves scanned in two directions." },
    { "zarni_wlin", "Zarni WLIN", "WLIN", metapatch_osc_type_codes[51],
      "A line of 64 waves with stepped to smooth interpolation." },
    { "zarni_wtx4", "Zarni WTx4", "WTx4", metapatch_osc_type_codes[52],
      "Four wavetable voices, detuned or in chords, morphing along a line of waves." },
    { "replicant", "Replicant", "Replica", metapatch_osc_type_codes[53],
      "Copies the previous oscillator slot with its own pitch, for paraphonic chords." },
};
constexpr group_row vt_osc_type_group_rows[] = {
    { "exciter", "Exciters", "", 1, 3 },
    { "noise", "Noise", "", 4, 11 },
    { "phy", "Physical modeling", "", 12, 21 },
    { "perc", "Percussive", "", 22, 26 },
    { "analog", "Analog", "", 27, 40 },
    { "digital", "Digital", "", 41, 48 },
    { "wavetable", "Wavetable", "", 49, 52 },
    { "other", "Paraphony", "", 53, 53 },
};
constexpr auto vt_osc_type_groups = make_groups(vt_osc_type_group_rows);
constexpr auto vt_osc_type_entries_plain = make_entries(vt_osc_type_rows, vt_osc_type_group_rows);
constexpr auto vt_osc_type_entries = with_none_flag(vt_osc_type_entries_plain);
constexpr auto vt_osc_type_decode = make_decode(vt_osc_type_entries);

constexpr entry_row vt_fx_type_rows[] = {
    { "none", "None", "None", metapatch_fx_type_codes[0],
      "No effect: the buses pass through unchanged." },
    { "modal_resonator", "Modal resonator", "Modal", metapatch_fx_type_codes[1],
      "Rings a structure of tuned modes with the bus as the excitation." },
    { "string_resonator", "String resonator", "String", metapatch_fx_type_codes[2],
      "Rings a tuned string with the bus as the excitation." },
    { "snare_drum", "Snare drum", "Snare", metapatch_fx_type_codes[3],
      "A physical snare drum struck by the bus signal." },
    { "formant_filter", "Dirty formant filter", "FOFlt", metapatch_fx_type_codes[4],
      "A vowel-shaped formant filter with a gritty character." },
    { "comb_filter", "Comb filter", "CmbFlt", metapatch_fx_type_codes[5],
      "A feedback comb filter tuned to the played note." },
    { "filter_bank", "Filter bank", "FltBnk", metapatch_fx_type_codes[6],
      "Four tuned resonant band-pass filters in parallel." },
    { "filter_svf", "State-variable filter", "SVF", metapatch_fx_type_codes[7],
      "A resonant two-pole filter: low-pass, high-pass, band-pass or notch." },
    { "filter_ladder", "Ladder filter", "Ladder", metapatch_fx_type_codes[8],
      "A resonant four-stage ladder filter with eleven responses." },
    { "simple_eq", "Simple EQ", "EQ", metapatch_fx_type_codes[9],
      "A low-pass, a high-pass and a peaking band." },
    { "vca", "VCA", "VCA", metapatch_fx_type_codes[10],
      "Turns the bus level down, for mapping an envelope or LFO to the loudness." },
    { "tremolo", "Tremolo", "Treml", metapatch_fx_type_codes[11],
      "Moves the bus level up and down periodically." },
    { "noise_gate", "Noise gate", "Gate", metapatch_fx_type_codes[12],
      "Turns the bus down when it is quieter than a threshold." },
    { "compressor", "Compressor", "Comp", metapatch_fx_type_codes[13],
      "Reduces the bus level above a threshold to even out the dynamics." },
    { "booster", "Dynamics booster", "Boost", metapatch_fx_type_codes[14],
      "Compresses the bus to tame peaks or lift quiet parts." },
    { "crossfader", "Cross-fader", "XFader", metapatch_fx_type_codes[15],
      "Cross-fades between the two buses." },
    { "crossfader_drive", "Cross-fader with drive", "XFadeD", metapatch_fx_type_codes[16],
      "Saturates both buses and cross-fades between them." },
    { "rotary_speaker_stereo", "Rotary speaker (stereo)", "RotryS", metapatch_fx_type_codes[17],
      "A stereo rotary speaker; its output goes to both buses." },
    { "saturating_amplifier", "Amplifier", "AMP", metapatch_fx_type_codes[18],
      "A saturating amplifier that warms up or distorts the bus." },
    { "drive", "Overdrive", "Drive", metapatch_fx_type_codes[19],
      "An overdrive that saturates without raising the level." },
    { "bitcrusher", "Bitcrusher", "Crush", metapatch_fx_type_codes[20],
      "Reduces the bit depth and the sample rate for digital grit." },
    { "crossfolder", "Cross-folder", "XFold", metapatch_fx_type_codes[21],
      "Combines the two buses and wavefolds them." },
    { "ringmod", "Ring modulator", "RingMod", metapatch_fx_type_codes[22],
      "Multiplies the two buses (ring modulation) for metallic tones." },
    { "xormod", "XOR modulator", "XOR", metapatch_fx_type_codes[23],
      "Combines the two buses bit by bit with XOR for harsh digital tones." },
    { "cmpmod", "CMP modulator", "CMP", metapatch_fx_type_codes[24],
      "Compares the two buses to make pulse-like digital tones." },
    { "chorus", "Chorus", "Chorus", metapatch_fx_type_codes[25],
      "Thickens the bus with a modulated short delay." },
    { "phaser", "Phaser", "Phaser", metapatch_fx_type_codes[26],
      "Sweeps notches through the bus with six all-pass stages." },
    { "pitch_shifter", "Pitch-shifter", "PShiftr", metapatch_fx_type_codes[27],
      "Transposes the bus up or down." },
    { "rotary_speaker", "Rotary speaker", "Rotary", metapatch_fx_type_codes[28],
      "A rotary speaker on one bus." },
    { "fm_operator", "FM Operator", "FM Op", metapatch_fx_type_codes[29],
      "An oscillator whose frequency the bus modulates; chained operators build FM sounds." },
    { "delay", "Delay", "Delay", metapatch_fx_type_codes[30],
      "Echoes with feedback and damping, timed in milliseconds." },
    { "delay_sync", "Delay (sync)", "Delay.S", metapatch_fx_type_codes[31],
      "Echoes with feedback and damping, timed to the tempo." },
    { "pingpong_delay", "Ping-pong delay", "PngDly", metapatch_fx_type_codes[32],
      "Stereo echoes bouncing between the Main and Aux buses." },
    { "pingpong_delay_sync", "Ping-pong delay (sync)", "PingDlS", metapatch_fx_type_codes[33],
      "Stereo echoes bouncing between the buses, timed to the tempo." },
    { "reverb", "Reverb", "Reverb", metapatch_fx_type_codes[34],
      "A reverb inside the voice, on one bus." },
    { "granular_processor", "Granular processor", "Grains", metapatch_fx_type_codes[35],
      "Records the bus and replays it as clouds of short grains." },
};
constexpr group_row vt_fx_type_group_rows[] = {
    { "phy", "Physical modeling", "", 1, 6 },
    { "filter", "Filter", "", 7, 9 },
    { "dynamics", "Dynamics", "", 10, 14 },
    { "mix", "Mix", "", 15, 17 },
    { "timbre", "Timbre", "", 18, 20 },
    { "crossmod", "Cross-modulation", "", 21, 24 },
    { "modulation", "Modulation", "", 25, 29 },
    { "delay", "Delay", "", 30, 35 },
};
constexpr auto vt_fx_type_groups = make_groups(vt_fx_type_group_rows);
constexpr auto vt_fx_type_entries_plain = make_entries(vt_fx_type_rows, vt_fx_type_group_rows);
constexpr auto vt_fx_type_entries = with_none_flag(vt_fx_type_entries_plain);
constexpr auto vt_fx_type_decode = make_decode(vt_fx_type_entries);

constexpr entry_row vt_mod_type_rows[] = {
    { "none", "None", "None", metapatch_mod_type_codes[0],
      "No modulator: its value source stays at 0." },
    { "lfo_simple", "Simple LFO", "LFO", metapatch_mod_type_codes[1],
      "A sine LFO with a rate knob." },
    { "lfo", "Advanced LFO", "LFO+", metapatch_mod_type_codes[2],
      "An LFO with shapes, fade and a restart trigger." },
    { "slow_lfo", "Slow LFO", "SLOWFO", metapatch_mod_type_codes[3],
      "An LFO with periods from seconds to many minutes." },
    { "lfo_sync", "LFO (sync)", "LFO.S", metapatch_mod_type_codes[4],
      "An LFO whose period is a division of the tempo." },
    { "env_simple", "Envelope", "ENV", metapatch_mod_type_codes[5],
      "An attack-decay-sustain-release envelope following the note." },
    { "env", "DAHDSR Envelope", "DAHDSR", metapatch_mod_type_codes[6],
      "A delay-attack-hold-decay-sustain-release envelope with a selectable gate." },
    { "stepsequencer", "Step sequencer", "STEPSEQ", metapatch_mod_type_codes[7],
      "Steps through up to sixteen values, one step per trigger." },
    { "euclidean_sequencer", "Euclidean sequencer", "EUCLID", metapatch_mod_type_codes[8],
      "Spreads a number of beats evenly over a number of steps." },
    { "hexadecimal_sequencer", "Hex sequencer", "HEXSEQ", metapatch_mod_type_codes[9],
      "Plays a rhythm written as eight hexadecimal digits." },
    { "envelope_follower", "Envelope follower", "FOLLOW", metapatch_mod_type_codes[10],
      "Follows the level of an audio signal." },
    { "timbre_follower", "Timbre follower", "TIMBRE", metapatch_mod_type_codes[11],
      "Follows the brightness of an audio signal." },
    { "drum_trigger", "Drum trigger", "DRUM", metapatch_mod_type_codes[12],
      "Detects drum hits in an audio signal and fires a trigger." },
    { "xform", "Xform", "XFORM", metapatch_mod_type_codes[13],
      "Rescales, bends and slows down a value." },
    { "curve", "Curve", "CURVE", metapatch_mod_type_codes[14],
      "Bends a value with a curve." },
    { "quantize", "Quantize", "QTZ", metapatch_mod_type_codes[15],
      "Rounds a value to a number of steps." },
    { "polarize", "Change polarity", "POLAR", metapatch_mod_type_codes[16],
      "Turns a unipolar value bipolar, or the reverse." },
    { "smooth", "Smooth", "SMOOTH", metapatch_mod_type_codes[17],
      "Slows down the changes of a value." },
    { "accumulate", "Accumulate", "ACCU", metapatch_mod_type_codes[18],
      "Adds a value up over time." },
    { "lut16", "Lookup table", "LUT16", metapatch_mod_type_codes[19],
      "Reshapes a value through a table of up to sixteen points." },
    { "bouncing_ball", "Bouncing ball", "BOUNCE", metapatch_mod_type_codes[20],
      "The height of a ball bouncing to rest." },
    { "bouncing_balls", "Ball impact", "BALL+", metapatch_mod_type_codes[21],
      "A burst on each impact of several bouncing balls." },
    { "spring_damper", "Spring-damper system", "SPRING", metapatch_mod_type_codes[22],
      "A spring that follows a value with overshoot and wobble." },
    { "logistic_map", "Logistic map", "LGSMAP", metapatch_mod_type_codes[23],
      "Iterates the logistic map on each trigger, from steady to chaotic." },
    { "tent_map", "Tent map", "TNTMAP", metapatch_mod_type_codes[24],
      "Iterates the tent map on each trigger, from steady to chaotic." },
    { "circle_map", "Circle map", "CRCMAP", metapatch_mod_type_codes[25],
      "Iterates the circle map on each trigger." },
    { "chaotic_map", "Discrete chaotic map", "DC.MAP", metapatch_mod_type_codes[26],
      "Iterates one of five chaotic equations on each trigger." },
    { "cellular_automaton", "Cellular automaton", "CELL", metapatch_mod_type_codes[27],
      "Runs a row of 32 cells and reads three of them." },
    { "gate_combinator", "Gate combinator", "GATEC", metapatch_mod_type_codes[28],
      "Combines gates with logic operations into a gate channel." },
    { "trigger_combinator", "Trigger combinator", "TRIGC", metapatch_mod_type_codes[29],
      "Combines triggers with logic operations into a trigger channel." },
    { "gate2trig", "Gate to trigger", "GT>TRIG", metapatch_mod_type_codes[30],
      "Fires triggers when a gate opens or closes." },
    { "gate_delay", "Gate delay", "GDELAY", metapatch_mod_type_codes[31],
      "Delays a gate channel." },
    { "trigger_delay", "Trigger delay", "TDELAY", metapatch_mod_type_codes[32],
      "Delays a trigger channel." },
    { "impulse", "Impulse", "IMPULSE", metapatch_mod_type_codes[33],
      "Jumps to a value on a trigger and falls back." },
    { "count", "Count", "COUNT", metapatch_mod_type_codes[34],
      "Counts triggers." },
    { "time", "Time", "TIME", metapatch_mod_type_codes[35],
      "Ramps from 0 to 1 over a time after each trigger." },
    { "delay", "Delay", "DELAY", metapatch_mod_type_codes[36],
      "Delays a value." },
    { "latch", "Latch", "LATCH", metapatch_mod_type_codes[37],
      "Holds a value captured on a trigger." },
    { "min", "Minimum", "MIN", metapatch_mod_type_codes[38],
      "Keeps the lowest value since the last trigger." },
    { "max", "Maximum", "MAX", metapatch_mod_type_codes[39],
      "Keeps the highest value since the last trigger." },
    { "compare", "Compare", "CMPR", metapatch_mod_type_codes[40],
      "Compares a value with two thresholds and drives gates and triggers." },
    { "clamp", "Clamp", "CLAMP", metapatch_mod_type_codes[41],
      "Limits a value to a range." },
    { "wrap", "Wrap", "WRAP", metapatch_mod_type_codes[42],
      "Wraps a value around inside a range." },
    { "fold", "Fold", "FOLD", metapatch_mod_type_codes[43],
      "Folds a value back inside a range." },
    { "lerp", "Interpolate", "LERP", metapatch_mod_type_codes[44],
      "Cross-fades between two values." },
    { "morph", "Interpolate (4-point)", "LERP4", metapatch_mod_type_codes[45],
      "Interpolates through four points set by knobs." },
    { "calculate", "Calculate", "CALC", metapatch_mod_type_codes[46],
      "Combines up to four values with arithmetic." },
};
constexpr group_row vt_mod_type_group_rows[] = {
    { "lfo", "LFO", "", 1, 4 },
    { "envelope", "Envelope", "", 5, 6 },
    { "sequencer", "Sequencer", "", 7, 9 },
    { "audio", "Audio", "", 10, 12 },
    { "shape", "Shape", "", 13, 19 },
    { "physics", "Physics", "", 20, 22 },
    { "chaos", "Chaos", "", 23, 27 },
    { "logic", "Logic", "", 28, 32 },
    { "react", "React", "", 33, 40 },
    { "constrain", "Constrain", "", 41, 43 },
    { "combine", "Combine", "", 44, 46 },
};
constexpr auto vt_mod_type_groups = make_groups(vt_mod_type_group_rows);
constexpr auto vt_mod_type_entries_plain = make_entries(vt_mod_type_rows, vt_mod_type_group_rows);
constexpr auto vt_mod_type_entries = with_none_flag(vt_mod_type_entries_plain);
constexpr auto vt_mod_type_decode = make_decode(vt_mod_type_entries);

constexpr entry_row vt_module_list_rows[] = {
    { "general_general", "Patch", "PATCH", 0 },
    { "general_velocity_envelope", "Velocity envelope", "VELENV", 1 },
    { "general_mix_main", "Mix (Main bus)", "MAIN", 2 },
    { "general_mix_aux", "Mix (Aux bus)", "AUX", 3 },
    { "general_reverb", "Reverb", "VERB", 4 },
    { "general_macros", "Matrix", "MTX", 5 },
    { "general_macros2", "Matrix (alt.)", "MTXalt", 6 },
    { "general_arp", "Arpeggiator", "ARP", 7 },
    { "osc_osc1", "OSC1", "OSC1", 8 },
    { "osc_osc2", "OSC2", "OSC2", 9 },
    { "osc_osc3", "OSC3", "OSC3", 10 },
    { "fx_sfx1", "SFX1", "SFX1", 11 },
    { "fx_sfx2", "SFX2", "SFX2", 12 },
    { "fx_sfx3", "SFX3", "SFX3", 13 },
    { "fx_sfx4", "SFX4", "SFX4", 14 },
    { "fx_sfx5", "SFX5", "SFX5", 15 },
    { "mod_mod1", "MOD1", "MOD1", 16 },
    { "mod_mod2", "MOD2", "MOD2", 17 },
    { "mod_mod3", "MOD3", "MOD3", 18 },
    { "mod_mod4", "MOD4", "MOD4", 19 },
    { "mod_mod5", "MOD5", "MOD5", 20 },
    { "mod_mod6", "MOD6", "MOD6", 21 },
    { "mod_mod7", "MOD7", "MOD7", 22 },
    { "mod_mod8", "MOD8", "MOD8", 23 },
    { "mod_mod9", "MOD9", "MOD9", 24 },
    { "mod_mod10", "MOD10", "MOD10", 25 },
    { "mod_mod11", "MOD11", "MOD11", 26 },
    { "mod_mod12", "MOD12", "MOD12", 27 },
    { "mod_mod13", "MOD13", "MOD13", 28 },
    { "mod_mod14", "MOD14", "MOD14", 29 },
    { "mod_mod15", "MOD15", "MOD15", 30 },
    { "mod_mod16", "MOD16", "MOD16", 31 },
    { "mappings_map1", "Mapping 1", "MAP1", 32 },
    { "mappings_map2", "Mapping 2", "MAP2", 33 },
    { "mappings_map3", "Mapping 3", "MAP3", 34 },
    { "mappings_map4", "Mapping 4", "MAP4", 35 },
    { "mappings_map5", "Mapping 5", "MAP5", 36 },
    { "mappings_map6", "Mapping 6", "MAP6", 37 },
    { "mappings_map7", "Mapping 7", "MAP7", 38 },
    { "mappings_map8", "Mapping 8", "MAP8", 39 },
    { "mappings_map9", "Mapping 9", "MAP9", 40 },
    { "mappings_map10", "Mapping 10", "MAP10", 41 },
    { "mappings_map11", "Mapping 11", "MAP11", 42 },
    { "mappings_map12", "Mapping 12", "MAP12", 43 },
    { "mappings_map13", "Mapping 13", "MAP13", 44 },
    { "mappings_map14", "Mapping 14", "MAP14", 45 },
    { "mappings_map15", "Mapping 15", "MAP15", 46 },
    { "mappings_map16", "Mapping 16", "MAP16", 47 },
    { "mappings_map17", "Mapping 17", "MAP17", 48 },
    { "mappings_map18", "Mapping 18", "MAP18", 49 },
    { "mappings_map19", "Mapping 19", "MAP19", 50 },
    { "mappings_map20", "Mapping 20", "MAP20", 51 },
    { "mappings_map21", "Mapping 21", "MAP21", 52 },
    { "mappings_map22", "Mapping 22", "MAP22", 53 },
    { "mappings_map23", "Mapping 23", "MAP23", 54 },
    { "mappings_map24", "Mapping 24", "MAP24", 55 },
    { "mappings_map25", "Mapping 25", "MAP25", 56 },
    { "mappings_map26", "Mapping 26", "MAP26", 57 },
    { "mappings_map27", "Mapping 27", "MAP27", 58 },
    { "mappings_map28", "Mapping 28", "MAP28", 59 },
    { "mappings_map29", "Mapping 29", "MAP29", 60 },
    { "mappings_map30", "Mapping 30", "MAP30", 61 },
    { "mappings_map31", "Mapping 31", "MAP31", 62 },
    { "mappings_map32", "Mapping 32", "MAP32", 63 },
};
constexpr group_row vt_module_list_group_rows[] = {
    { "general", "General", "", 0, 7 },
    { "osc_fx", "Oscillators / Effects", "", 8, 15 },
    { "mod1_8", "Modulators 1 to 8", "", 16, 23 },
    { "mod9_16", "Modulators 9 to 16", "", 24, 31 },
    { "map1_8", "Mappings 1 to 8", "", 32, 39 },
    { "map9_16", "Mappings 9 to 16", "", 40, 47 },
    { "map17_24", "Mappings 17 to 24", "", 48, 55 },
    { "map25_32", "Mappings 25 to 32", "", 56, 63 },
};
constexpr auto vt_module_list_groups = make_groups(vt_module_list_group_rows);

constexpr entry_row vt_pitch_source_rows[] = {
    { "none", "Fixed", "Fixed", 0,
      "A fixed pitch (note 64) that ignores the keyboard." },
    { "pitch", "Controller", "Ctrlr", 1,
      "The played note, with glide and pitch-bend." },
    { "arp", "Arpeggiator", "Arp", 2,
      "The note the arpeggiator plays." },
    { "poly_first", "Chord note 1", "Chord1", 5,
      "The first note of a held chord." },
    { "poly_second", "Chord note 2", "Chord2", 6,
      "The second note of a held chord." },
    { "poly_third", "Chord note 3", "Chord3", 7,
      "The third note of a held chord." },
    { "poly_lowest", "Lowest note", "Lo", 3,
      "The lowest held key." },
    { "poly_highest", "Highest note", "Hi", 4,
      "The highest held key." },
    { "previous", "Previous note", "N-1", 8,
      "The note played before the current one." },
    { "previous2", "Penultimate note", "N-2", 9,
      "The note played two notes ago." },
};
constexpr group_row vt_pitch_source_group_rows[] = {
    { "poly", "Paraphonic", "", 3, 7 },
    { "history", "History", "", 8, 9 },
};
constexpr auto vt_pitch_source_groups = make_groups(vt_pitch_source_group_rows);
constexpr auto vt_pitch_source_entries = make_entries(vt_pitch_source_rows, vt_pitch_source_group_rows);
constexpr auto vt_pitch_source_decode = make_decode(vt_pitch_source_entries);

constexpr entry_row vt_gate_source_rows[] = {
    { "none", "None", "None", 0,
      "No gate: always closed." },
    { "controller", "Controller", "Ctrlr", 1,
      "Open while the note is held." },
    { "arp", "Arpeggiator", "Arp", 2,
      "Open while the arpeggiator's note sounds." },
    { "hold_pedal", "Hold pedal", "Hold", 3,
      "Open while the hold pedal is down." },
    { "poly1", "Chord note 1", "Chord1", 4,
      "Open while the first chord note is held." },
    { "poly2", "Chord note 2", "Chord2", 5,
      "Open while the second chord note is held." },
    { "poly3", "Chord note 3", "Chord3", 6,
      "Open while the third chord note is held." },
    { "gate1", "GATE1", "GATE1", 7,
      "Gate channel 1, written by a modulator's gate output." },
    { "gate2", "GATE2", "GATE2", 8,
      "Gate channel 2, written by a modulator's gate output." },
    { "gate3", "GATE3", "GATE3", 9,
      "Gate channel 3, written by a modulator's gate output." },
    { "gate4", "GATE4", "GATE4", 10,
      "Gate channel 4, written by a modulator's gate output." },
};
constexpr group_row vt_gate_source_group_rows[] = {
    { "poly", "Paraphonic", "", 4, 6 },
    { "gate", "Gate channels", "", 7, 10 },
};
constexpr auto vt_gate_source_groups = make_groups(vt_gate_source_group_rows);
constexpr auto vt_gate_source_entries = make_entries(vt_gate_source_rows, vt_gate_source_group_rows);
constexpr auto vt_gate_source_decode = make_decode(vt_gate_source_entries);

constexpr entry_row vt_trigger_source_rows[] = {
    { "none", "None", "None", 0,
      "Never fires." },
    { "mono", "Mono", "Mono", 1,
      "Fires whenever the played pitch changes to a new note." },
    { "legato", "Legato", "Legato", 2,
      "Fires on a note that starts a new phrase (no other key was held)." },
    { "note_on", "Note played", "NoteOn", 3,
      "Fires when a key is pressed." },
    { "legato_end", "Last note released", "LstNtRls", 4,
      "Fires when the last held key is released." },
    { "note_change", "Note transition", "NoteChg", 5,
      "Fires when the note changes while keys stay held (legato playing)." },
    { "div4_1", "Sync (4/1)", "4/1", 11,
      "Fires every 4/1 of the tempo." },
    { "div3_1", "Sync (3/1)", "3/1", 12,
      "Fires every 3/1 of the tempo." },
    { "div2_1", "Sync (2/1)", "2/1", 13,
      "Fires every 2/1 of the tempo." },
    { "div1_1", "Sync (1/1)", "1/1", 14,
      "Fires every 1/1 of the tempo." },
    { "div1_2", "Sync (1/2)", "1/2", 15,
      "Fires every 1/2 of the tempo." },
    { "div1_3", "Sync (1/2T)", "1/2T", 16,
      "Fires every 1/2T of the tempo." },
    { "div1_4", "Sync (1/4)", "1/4", 17,
      "Fires every 1/4 of the tempo." },
    { "div1_6", "Sync (1/4T)", "1/4T", 18,
      "Fires every 1/4T of the tempo." },
    { "div1_8", "Sync (1/8)", "1/8", 19,
      "Fires every 1/8 of the tempo." },
    { "div1_12", "Sync (1/8T)", "1/8T", 20,
      "Fires every 1/8T of the tempo." },
    { "div1_16", "Sync (1/16)", "1/16", 21,
      "Fires every 1/16 of the tempo." },
    { "div1_24", "Sync (1/16T)", "1/16T", 22,
      "Fires every 1/16T of the tempo." },
    { "div1_32", "Sync (1/32)", "1/32", 23,
      "Fires every 1/32 of the tempo." },
    { "div1_48", "Sync (1/32T)", "1/32T", 24,
      "Fires every 1/32T of the tempo." },
    { "trig1", "Trigger channel 1", "TC1", 6,
      "Trigger channel 1, fired by a modulator's trigger output." },
    { "trig2", "Trigger channel 2", "TC2", 7,
      "Trigger channel 2, fired by a modulator's trigger output." },
    { "trig3", "Trigger channel 3", "TC3", 8,
      "Trigger channel 3, fired by a modulator's trigger output." },
    { "trig4", "Trigger channel 4", "TC4", 9,
      "Trigger channel 4, fired by a modulator's trigger output." },
    { "arp_step", "Arpeggiator step", "Arp+", 10,
      "Fires on every arpeggiator step (modulators can fire it too)." },
    { "sync_reset", "Sync reset", "SyncRst", 25,
      "Fires when the tempo divisions restart (modulators can fire it too)." },
};
constexpr group_row vt_trigger_source_group_rows[] = {
    { "controller", "Controller", "Derived from controller input", 3, 5 },
    { "sync", "Sync", "Derived from the clock", 6, 19 },
    { "tc", "Trigger channels", "Generated by some modulators (indicated as TC.OUT)", 20, 25 },
};
constexpr auto vt_trigger_source_groups = make_groups(vt_trigger_source_group_rows);
constexpr auto vt_trigger_source_entries = make_entries(vt_trigger_source_rows, vt_trigger_source_group_rows);
constexpr auto vt_trigger_source_decode = make_decode(vt_trigger_source_entries);

constexpr entry_row vt_value_source_rows[] = {
    { "none", "None", "None", 0,
      "No source: always 0." },
    { "expression", "Expression/VelEnv", "Exp/VE", 1,
      "The note's loudness: expression or breath control when present, else the velocity envelope." },
    { "ctrl1", "Control A", "A", 2,
      "Control A: the controller assigned to it in the MIDI mapping (in MPE, slide or pressure can be sent here)." },
    { "ctrl2", "Control B", "B", 3,
      "Control B: the controller assigned to it in the MIDI mapping (in MPE, slide or pressure can be sent here)." },
    { "ctrl3", "Control C", "C", 4,
      "Control C: the controller assigned to it in the MIDI mapping (in MPE, slide or pressure can be sent here)." },
    { "ctrl4", "Control D", "D", 5,
      "Control D: the controller assigned to it in the MIDI mapping (in MPE, slide or pressure can be sent here)." },
    { "pitch", "Pitch", "Pitch", 6,
      "The played pitch, glide and bend included, from 0 (lowest) to 1 (highest)." },
    { "bend", "Pitch-bend", "Bend", 7,
      "The pitch-bend wheel, -1 to 1." },
    { "hold_pedal", "Hold pedal", "Hold", 41,
      "1 while the hold pedal is down, else 0." },
    { "pitch_class", "Pitch class", "PtcCls", 42,
      "The note's place in the octave, from 0 (C) to 1 (B)." },
    { "arp", "Arp. velocity", "ArpVel", 43,
      "The velocity of the note the arpeggiator plays." },
    { "velenv", "Velocity Envelope", "VEnv", 8,
      "The velocity envelope's output." },
    { "mod1", "MOD1", "MOD1", 9,
      "The output of modulator 1." },
    { "mod2", "MOD2", "MOD2", 10,
      "The output of modulator 2." },
    { "mod3", "MOD3", "MOD3", 11,
      "The output of modulator 3." },
    { "mod4", "MOD4", "MOD4", 12,
      "The output of modulator 4." },
    { "mod5", "MOD5", "MOD5", 13,
      "The output of modulator 5." },
    { "mod6", "MOD6", "MOD6", 14,
      "The output of modulator 6." },
    { "mod7", "MOD7", "MOD7", 15,
      "The output of modulator 7." },
    { "mod8", "MOD8", "MOD8", 16,
      "The output of modulator 8." },
    { "mod9", "MOD9", "MOD9", 17,
      "The output of modulator 9." },
    { "mod10", "MOD10", "MOD10", 18,
      "The output of modulator 10." },
    { "mod11", "MOD11", "MOD11", 19,
      "The output of modulator 11." },
    { "mod12", "MOD12", "MOD12", 20,
      "The output of modulator 12." },
    { "mod13", "MOD13", "MOD13", 21,
      "The output of modulator 13." },
    { "mod14", "MOD14", "MOD14", 22,
      "The output of modulator 14." },
    { "mod15", "MOD15", "MOD15", 23,
      "The output of modulator 15." },
    { "mod16", "MOD16", "MOD16", 24,
      "The output of modulator 16." },
    { "macro1", "Timbre", "TIMBRE", 25,
      "The Timbre macro of the matrix, blended with its alternate value by the morph." },
    { "macro2", "Color", "COLOR", 26,
      "The Color macro of the matrix, blended with its alternate value by the morph." },
    { "macro3", "Chaos", "CHAOS", 27,
      "The Chaos macro of the matrix, blended with its alternate value by the morph." },
    { "macro4", "Position", "POS", 28,
      "The Position macro of the matrix, blended with its alternate value by the morph." },
    { "macro5", "Geometry", "GEOM", 29,
      "The Geometry macro of the matrix, blended with its alternate value by the morph." },
    { "macro6", "Material", "MATER", 30,
      "The Material macro of the matrix, blended with its alternate value by the morph." },
    { "macro7", "Decay", "DECAY", 31,
      "The Decay macro of the matrix, blended with its alternate value by the morph." },
    { "macro8", "Resonate", "RESO", 32,
      "The Resonate macro of the matrix, blended with its alternate value by the morph." },
    { "macro9", "Drive", "DRIVE", 33,
      "The Drive macro of the matrix, blended with its alternate value by the morph." },
    { "macro10", "Body", "BODY", 34,
      "The Body macro of the matrix, blended with its alternate value by the morph." },
    { "macro11", "Space", "SPACE", 35,
      "The Space macro of the matrix, blended with its alternate value by the morph." },
    { "macro12", "Source 2", "SRC2", 36,
      "The Source 2 macro of the matrix, blended with its alternate value by the morph." },
    { "macro13", "FX 1", "FX1", 37,
      "The FX 1 macro of the matrix, blended with its alternate value by the morph." },
    { "macro14", "FX 2", "FX2", 38,
      "The FX 2 macro of the matrix, blended with its alternate value by the morph." },
    { "poly1", "Chord note 1 vel.", "Chord1", 44,
      "The velocity of chord note 1." },
    { "poly2", "Chord note 2 vel.", "Chord2", 45,
      "The velocity of chord note 2." },
    { "poly3", "Chord note 3 vel.", "Chord3", 46,
      "The velocity of chord note 3." },
    { "constant", "Constant", "Const", 39,
      "Always 1, for setting a destination to a fixed offset." },
    { "random", "Random", "Random", 40,
      "A new random value between 0 and 1 every block." },
};
constexpr group_row vt_value_source_group_rows[] = {
    { "controller", "Controller", "", 1, 10 },
    { "mods", "Modulators", "", 11, 27 },
    { "macros", "Matrix", "", 28, 41 },
    { "poly", "Paraphonic", "", 42, 44 },
    { "other", "Other", "", 45, 46 },
};
constexpr auto vt_value_source_groups = make_groups(vt_value_source_group_rows);
constexpr auto vt_value_source_entries_plain = make_entries(vt_value_source_rows, vt_value_source_group_rows);
constexpr auto vt_value_source_entries = with_value_source_marks(vt_value_source_entries_plain);
constexpr auto vt_value_source_decode = make_decode(vt_value_source_entries);

constexpr entry_row vt_boolean_rows[] = {
    { "no", "No", "N", 0 },
    { "yes", "Yes", "Y", 1 },
};
constexpr auto vt_boolean_entries = make_entries(vt_boolean_rows);
constexpr auto vt_boolean_decode = make_decode(vt_boolean_entries);

constexpr entry_row vt_glide_type_rows[] = {
    { "constant_rate", "Constant-rate", "Rate", 0,
      "The pitch slides at a constant rate: wider intervals take longer." },
    { "constant_time", "Constant-time", "Time", 1,
      "The pitch slides in the same time whatever the interval." },
};
constexpr auto vt_glide_type_entries = make_entries(vt_glide_type_rows);
constexpr auto vt_glide_type_decode = make_decode(vt_glide_type_entries);

constexpr entry_row vt_smooth_shape_rows[] = {
    { "exponential", "Exponential smoothing", "Exp", 0 },
    { "linear", "Linear smoothing", "Lin", 1 },
};
constexpr auto vt_smooth_shape_entries = make_entries(vt_smooth_shape_rows);
constexpr auto vt_smooth_shape_decode = make_decode(vt_smooth_shape_entries);

constexpr entry_row vt_curve_type_rows[] = {
    { "exp", "Log/Exp", "LogExp", 0 },
    { "sigmoid", "Sigmoid", "Sigmoid", 1 },
};
constexpr auto vt_curve_type_entries = make_entries(vt_curve_type_rows);
constexpr auto vt_curve_type_decode = make_decode(vt_curve_type_entries);

constexpr entry_row vt_lfo_shape_rows[] = {
    { "sine", "Sine", "Sine", 0 },
    { "triangle", "Triangle / Sawtooth", "Tri/Saw", 1 },
    { "square", "Square", "Square", 2 },
    { "stepped_triangle", "Stepped triangle", "Steps", 3 },
    { "noise", "Noise", "Noise", 4 },
};
constexpr auto vt_lfo_shape_entries = make_entries(vt_lfo_shape_rows);
constexpr auto vt_lfo_shape_decode = make_decode(vt_lfo_shape_entries);

constexpr entry_row vt_bus_rows[] = {
    { "main", "Main bus", "MAIN", 0 },
    { "aux", "Aux bus", "AUX", 1 },
};
constexpr auto vt_bus_entries = make_entries(vt_bus_rows);
constexpr auto vt_bus_decode = make_decode(vt_bus_entries);

constexpr entry_row vt_bus_with_both_rows[] = {
    { "both", "Both buses", "BOTH", 0 },
    { "main", "Main bus", "MAIN", 1 },
    { "aux", "Aux bus", "AUX", 2 },
};
constexpr auto vt_bus_with_both_entries = make_entries(vt_bus_with_both_rows);
constexpr auto vt_bus_with_both_decode = make_decode(vt_bus_with_both_entries);

constexpr entry_row vt_filter_svf_mode_rows[] = {
    { "lp2", "Low-pass", "LP2", 0 },
    { "hp2", "High-pass", "HP2", 1 },
    { "bp2", "Band-pass", "BP2", 2 },
    { "notch", "Notch", "NOTCH", 3 },
};
constexpr auto vt_filter_svf_mode_entries = make_entries(vt_filter_svf_mode_rows);
constexpr auto vt_filter_svf_mode_decode = make_decode(vt_filter_svf_mode_entries);

constexpr entry_row vt_filter_ladder_mode_rows[] = {
    { "lp1", "Low-pass LP1", "LP1", 0 },
    { "lp2", "Low-pass LP2", "LP2", 1 },
    { "lp3", "Low-pass LP3", "LP3", 2 },
    { "lp4", "Low-pass LP4", "LP4", 3 },
    { "hp1", "High-pass HP1", "HP1", 4 },
    { "hp2", "High-pass HP2", "HP2", 5 },
    { "hp3", "High-pass HP3", "HP3", 6 },
    { "hp4", "High-pass HP4", "HP4", 7 },
    { "bp1", "Band-pass BP1", "BP1", 8 },
    { "bp2", "Band-pass BP2", "BP2", 9 },
    { "notch", "Notch", "NOTCH", 10 },
};
constexpr auto vt_filter_ladder_mode_entries = make_entries(vt_filter_ladder_mode_rows);
constexpr auto vt_filter_ladder_mode_decode = make_decode(vt_filter_ladder_mode_entries);

constexpr entry_row vt_color_rows[] = {
    { "grey", "Grey", "Grey", 0 },
    { "red", "Red", "Red", 1 },
    { "orange", "Orange", "Orange", 2 },
    { "yellow", "Yellow", "Yellow", 3 },
    { "green", "Green", "Green", 4 },
    { "teal", "Teal", "Teal", 5 },
    { "blue", "Blue", "Blue", 6 },
    { "violet", "Violet", "Violet", 7 },
    { "pink", "Pink", "Pink", 8 },
};
constexpr auto vt_color_entries = make_entries(vt_color_rows);
constexpr auto vt_color_decode = make_decode(vt_color_entries);

constexpr entry_row vt_modal_resonator_quality_rows[] = {
    { "lowest", "Lowest", "Lowest", 0 },
    { "low", "Low", "Low", 1 },
    { "medium", "Medium", "Medium", 2 },
    { "high", "High", "High", 3 },
    { "highest", "Highest", "Highest", 4 },
};
constexpr auto vt_modal_resonator_quality_entries = make_entries(vt_modal_resonator_quality_rows);
constexpr auto vt_modal_resonator_quality_decode = make_decode(vt_modal_resonator_quality_entries);

constexpr entry_row vt_zarni_sub_waveform_rows[] = {
    { "square", "Square", "Square", 0 },
    { "saw", "Sawtooth", "Saw", 1 },
};
constexpr auto vt_zarni_sub_waveform_entries = make_entries(vt_zarni_sub_waveform_rows);
constexpr auto vt_zarni_sub_waveform_decode = make_decode(vt_zarni_sub_waveform_entries);

constexpr entry_row vt_zarni_sync_waveform_rows[] = {
    { "square", "Square", "Square", 0 },
    { "saw", "Sawtooth", "Sawtooth", 1 },
};
constexpr auto vt_zarni_sync_waveform_entries = make_entries(vt_zarni_sync_waveform_rows);
constexpr auto vt_zarni_sync_waveform_decode = make_decode(vt_zarni_sync_waveform_entries);

constexpr entry_row vt_zarni_x3_waveform_rows[] = {
    { "square", "Square", "Square", 0 },
    { "saw", "Sawtooth", "Sawtooth", 1 },
    { "triangle", "Triangle", "Triangle", 2 },
    { "sine", "Sine", "Sine", 3 },
    { "ring", "Ring-modulated sine", "RingSine", 4 },
};
constexpr auto vt_zarni_x3_waveform_entries = make_entries(vt_zarni_x3_waveform_rows);
constexpr auto vt_zarni_x3_waveform_decode = make_decode(vt_zarni_x3_waveform_entries);

constexpr entry_row vt_zarni_zpdf_mode_rows[] = {
    { "zlpf", "Low-pass", "ZLPF", 0 },
    { "zpkf", "Peaking", "ZPKF", 1 },
    { "zbpf", "Band-pass", "ZBPF", 2 },
    { "zhpf", "High-pass", "ZHPF", 3 },
};
constexpr auto vt_zarni_zpdf_mode_entries = make_entries(vt_zarni_zpdf_mode_rows);
constexpr auto vt_zarni_zpdf_mode_decode = make_decode(vt_zarni_zpdf_mode_entries);

constexpr entry_row vt_zarni_fm_topology_rows[] = {
    { "fm", "Classic", "FM", 0 },
    { "fbfm", "Feedback", "FBFM", 1 },
    { "wtfm", "Chaotic feedback", "WTFM", 2 },
};
constexpr auto vt_zarni_fm_topology_entries = make_entries(vt_zarni_fm_topology_rows);
constexpr auto vt_zarni_fm_topology_decode = make_decode(vt_zarni_fm_topology_entries);

constexpr entry_row vt_calculate_operation_rows[] = {
    { "add", "Add", "+", 0 },
    { "subtract", "Subtract", "-", 1 },
    { "multiply", "Multiply", "*", 2 },
    { "min", "Minimum", "Min", 3 },
    { "max", "Maximum", "Max", 4 },
};
constexpr auto vt_calculate_operation_entries = make_entries(vt_calculate_operation_rows);
constexpr auto vt_calculate_operation_decode = make_decode(vt_calculate_operation_entries);

constexpr entry_row vt_trigger_operation_rows[] = {
    { "set", "=", "=", 0 },
    { "or", "OR", "OR", 1 },
    { "and", "AND", "AND", 2 },
    { "xor", "XOR", "XOR", 3 },
    { "imply", "IMPLY", "IMPLY", 4 },
};
constexpr auto vt_trigger_operation_entries = make_entries(vt_trigger_operation_rows);
constexpr auto vt_trigger_operation_decode = make_decode(vt_trigger_operation_entries);

constexpr entry_row vt_logical_operation_rows[] = {
    { "set", "Replace (=)", "=", 0 },
    { "or", "OR", "OR", 1 },
    { "and", "AND", "AND", 2 },
    { "xor", "XOR", "XOR", 3 },
    { "imply", "IMPLY", "IMPLY", 4 },
    { "nor", "NOR", "NOR", 5 },
    { "nand", "NAND", "NAND", 6 },
    { "xnor", "XNOR", "XNOR", 7 },
    { "nimply", "NIMPLY", "NIMPLY", 8 },
};
constexpr auto vt_logical_operation_entries = make_entries(vt_logical_operation_rows);
constexpr auto vt_logical_operation_decode = make_decode(vt_logical_operation_entries);

constexpr entry_row vt_ventalo_preset_rows[] = {
    { "reed_one", "Reed One", "Reed1", 0 },
    { "flute", "Flute", "Flute", 1 },
    { "duduk", "Duduk", "Duduk", 2 },
    { "corvinet", "Corvinet", "Clar.", 3 },
};
constexpr auto vt_ventalo_preset_entries = make_entries(vt_ventalo_preset_rows);
constexpr auto vt_ventalo_preset_decode = make_decode(vt_ventalo_preset_entries);

constexpr entry_row vt_audio_source_rows[] = {
    { "none", "None", "None", 0 },
    { "audio_left", "Audio input (Left)", "AudioL", 1 },
    { "audio_right", "Audio input (Right)", "AudioR", 2 },
    { "main_post", "Main bus (post-FX)", "Main", 3,
      "The voice's Main bus after its effects." },
    { "aux_post", "Aux bus (post-FX)", "Aux", 4,
      "The voice's Aux bus after its effects." },
};
constexpr auto vt_audio_source_entries = make_entries(vt_audio_source_rows);
constexpr auto vt_audio_source_decode = make_decode(vt_audio_source_entries);

constexpr entry_row vt_overflow_behavior_rows[] = {
    { "saturate", "Saturate", "Saturate", 0,
      "The sum stops at the end of the range." },
    { "reset", "Reset", "Reset", 1,
      "The sum starts again from zero." },
    { "wrap", "Wrap", "Wrap", 2,
      "The sum wraps around to the other end of the range." },
    { "fold", "Fold", "Fold", 3,
      "The sum turns back and runs the other way." },
};
constexpr auto vt_overflow_behavior_entries = make_entries(vt_overflow_behavior_rows);
constexpr auto vt_overflow_behavior_decode = make_decode(vt_overflow_behavior_entries);

constexpr entry_row vt_noise_source_rows[] = {
    { "white_noise", "White noise", "Noise", 0,
      "White noise from the voice's own generator." },
    { "audioin_left", "Left channel", "In.L", 1 },
    { "audioin_right", "Right channel", "In.R", 2 },
    { "audioin_both", "Audio input (sum)", "In.L+R", 3,
      "The left and right audio inputs summed." },
};
constexpr auto vt_noise_source_entries = make_entries(vt_noise_source_rows);
constexpr auto vt_noise_source_decode = make_decode(vt_noise_source_entries);

constexpr entry_row vt_velenv_follow_rows[] = {
    { "controller", "Controller", "Ctrlr", 0,
      "The played velocity blends between the minimum and maximum settings." },
    { "min", "Min. velocity", "MinVel", 1,
      "Always the minimum-velocity settings." },
    { "max", "Max. velocity", "MaxVel", 2,
      "Always the maximum-velocity settings." },
};
constexpr auto vt_velenv_follow_entries = make_entries(vt_velenv_follow_rows);
constexpr auto vt_velenv_follow_decode = make_decode(vt_velenv_follow_entries);

constexpr entry_row vt_trigger_output_rows[] = {
    { "none", "None", "None", 0 },
    { "trig1", "Trigger channel 1", "TC1", 1 },
    { "trig2", "Trigger channel 2", "TC2", 2 },
    { "trig3", "Trigger channel 3", "TC3", 3 },
    { "trig4", "Trigger channel 4", "TC4", 4 },
    { "arp_step", "Arpeggiator step", "Arp+", 5 },
    { "sync_reset", "Sync trig reset", "SyncRst", 6 },
};
constexpr auto vt_trigger_output_entries = make_entries(vt_trigger_output_rows);
constexpr auto vt_trigger_output_decode = make_decode(vt_trigger_output_entries);

constexpr entry_row vt_gate_output_rows[] = {
    { "none", "None", "None", 0 },
    { "gate1", "Gate 1", "GATE1", 1 },
    { "gate2", "Gate 2", "GATE2", 2 },
    { "gate3", "Gate 3", "GATE3", 3 },
    { "gate4", "Gate 4", "GATE4", 4 },
};
constexpr auto vt_gate_output_entries = make_entries(vt_gate_output_rows);
constexpr auto vt_gate_output_decode = make_decode(vt_gate_output_entries);

constexpr entry_row vt_tuning_rows[] = {
    { "global", "Global", "Global", 0,
      "The tuning chosen for the whole program." },
    { "tuning1", "Tuning 1", "TUN1", 1 },
    { "tuning2", "Tuning 2", "TUN2", 2 },
    { "tuning3", "Tuning 3", "TUN3", 3 },
    { "tuning4", "Tuning 4", "TUN4", 4 },
    { "tuning5", "Tuning 5", "TUN5", 5 },
    { "tuning6", "Tuning 6", "TUN6", 6 },
    { "tuning7", "Tuning 7", "TUN7", 7 },
    { "tuning8", "Tuning 8", "TUN8", 8 },
    { "none", "None", "None", 9,
      "Plain equal temperament, ignoring every tuning table." },
};
constexpr auto vt_tuning_entries = make_entries(vt_tuning_rows);
constexpr auto vt_tuning_decode = make_decode(vt_tuning_entries);

constexpr entry_row vt_arpeggiator_mode_rows[] = {
    { "up", "Up", "UP", 0 },
    { "down", "Down", "DOWN", 1 },
    { "up_down", "Up/Down", "UP/DN", 2 },
    { "down_up", "Down/Up", "DN/UP", 3 },
    { "up_and_down", "Up and Down", "UP&DN", 4 },
    { "down_and_up", "Down and Up", "DN&UP", 5 },
    { "converge", "Converge", "CONVRG", 6 },
    { "diverge", "Diverge", "DIVERGE", 7 },
    { "converge_diverge", "Converge/Diverge", "CON/DIV", 8 },
    { "thumb_up", "Thumb Up", "THUMB", 9 },
    { "thumb_up_down", "Thumb Up/Down", "THMB.UD", 10 },
    { "pinky_up", "Pinky Up", "PINKY", 11 },
    { "pinky_up_down", "Pinky Up/Down", "PNKY.UD", 12 },
    { "order", "Order", "ORDER", 13 },
    { "random", "Random", "RANDOM", 14 },
};
constexpr auto vt_arpeggiator_mode_entries = make_entries(vt_arpeggiator_mode_rows);
constexpr auto vt_arpeggiator_mode_decode = make_decode(vt_arpeggiator_mode_entries);

constexpr entry_row vt_arpeggiator_time_rows[] = {
    { "div4_1", "4/1", "4/1", 0 },
    { "div3_1", "3/1", "3/1", 1 },
    { "div2_1", "2/1", "2/1", 2 },
    { "div1_1", "1/1", "1/1", 3 },
    { "div1_2", "1/2", "1/2", 4 },
    { "div1_3", "1/2T", "1/2T", 5 },
    { "div1_4", "1/4", "1/4", 6 },
    { "div1_6", "1/4T", "1/4T", 7 },
    { "div1_8", "1/8", "1/8", 8 },
    { "div1_12", "1/8T", "1/8T", 9 },
    { "div1_16", "1/16", "1/16", 10 },
    { "div1_24", "1/16T", "1/16T", 11 },
    { "div1_32", "1/32", "1/32", 12 },
    { "div1_48", "1/32T", "1/32T", 13 },
    { "trigger", "Trigger", "Trigger", 14 },
};
constexpr auto vt_arpeggiator_time_entries = make_entries(vt_arpeggiator_time_rows);
constexpr auto vt_arpeggiator_time_decode = make_decode(vt_arpeggiator_time_entries);

constexpr entry_row vt_time_sync_rows[] = {
    { "div4_1", "4/1", "4/1", 0 },
    { "div3_1", "3/1", "3/1", 1 },
    { "div2_1", "2/1", "2/1", 2 },
    { "div1_1", "1/1", "1/1", 3 },
    { "div1_2", "1/2", "1/2", 4 },
    { "div1_3", "1/2T", "1/2T", 5 },
    { "div1_4", "1/4", "1/4", 6 },
    { "div1_6", "1/4T", "1/4T", 7 },
    { "div1_8", "1/8", "1/8", 8 },
    { "div1_12", "1/8T", "1/8T", 9 },
    { "div1_16", "1/16", "1/16", 10 },
    { "div1_24", "1/16T", "1/16T", 11 },
    { "div1_32", "1/32", "1/32", 12 },
    { "div1_48", "1/32T", "1/32T", 13 },
};
constexpr auto vt_time_sync_entries = make_entries(vt_time_sync_rows);
constexpr auto vt_time_sync_decode = make_decode(vt_time_sync_entries);

constexpr entry_row vt_arpeggiator_enabled_rows[] = {
    { "no", "No", "N", 0 },
    { "yes", "Yes", "Y", 1 },
    { "latch", "Latch", "LATCH", 2,
      "The arpeggio keeps playing after the keys are released, until new keys are pressed." },
};
constexpr auto vt_arpeggiator_enabled_entries = make_entries(vt_arpeggiator_enabled_rows);
constexpr auto vt_arpeggiator_enabled_decode = make_decode(vt_arpeggiator_enabled_entries);

constexpr entry_row vt_oversampling_rows[] = {
    { "1x", "1x", "1x", 0 },
    { "2x", "2x", "2x", 1 },
    { "4x", "4x", "4x", 2 },
};
constexpr auto vt_oversampling_entries = make_entries(vt_oversampling_rows);
constexpr auto vt_oversampling_decode = make_decode(vt_oversampling_entries);

constexpr entry_row vt_compressor_lookahead_rows[] = {
    { "none", "None", "None", 0 },
    { "1ms", "1ms", "1ms", 1 },
    { "10ms", "10ms", "10ms", 2 },
};
constexpr auto vt_compressor_lookahead_entries = make_entries(vt_compressor_lookahead_rows);
constexpr auto vt_compressor_lookahead_decode = make_decode(vt_compressor_lookahead_entries);

constexpr entry_row vt_noise_gate_lookahead_rows[] = {
    { "none", "None", "None", 0 },
    { "1_5ms", "1.5ms", "1.5ms", 1 },
    { "10ms", "10ms", "10ms", 2 },
};
constexpr auto vt_noise_gate_lookahead_entries = make_entries(vt_noise_gate_lookahead_rows);
constexpr auto vt_noise_gate_lookahead_decode = make_decode(vt_noise_gate_lookahead_entries);

constexpr entry_row vt_polarity_change_rows[] = {
    { "unipolar_to_bipolar", "Unipolar to bipolar", "UNI>BI", 0 },
    { "bipolar_to_unipolar", "Bipolar to unipolar", "BI>UNI", 1 },
};
constexpr auto vt_polarity_change_entries = make_entries(vt_polarity_change_rows);
constexpr auto vt_polarity_change_decode = make_decode(vt_polarity_change_entries);

} // namespace

// The module list is also part of the layout tables.
constinit const std::array<metapatch_value_entry_t, METAPATCH_MODULE_COUNT> metapatch_module_list_entries =
    make_entries(vt_module_list_rows, vt_module_list_group_rows);

constinit const metapatch_value_type_t metapatch_vt_default = continuous("default", metapatch_format_default, 0, 1, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_macro = continuous("macro", metapatch_format_macro, 0, 0, 20, 0);
constinit const metapatch_value_type_t metapatch_vt_osc_type = list("osc_type", vt_osc_type_entries, vt_osc_type_decode.data(), vt_osc_type_groups, nullptr, 1, 0);
constinit const metapatch_value_type_t metapatch_vt_fx_type = list("fx_type", vt_fx_type_entries, vt_fx_type_decode.data(), vt_fx_type_groups, nullptr, 1, 0);
constinit const metapatch_value_type_t metapatch_vt_mod_type = list("mod_type", vt_mod_type_entries, vt_mod_type_decode.data(), vt_mod_type_groups, nullptr, 1, 0);
constinit const metapatch_value_type_t metapatch_vt_param = range("param", 0, 64, 3, 0);
constinit const metapatch_value_type_t metapatch_vt_module_list = list("module_list", metapatch_module_list_entries, nullptr, vt_module_list_groups, nullptr, 2, 0);
constinit const metapatch_value_type_t metapatch_vt_pitch_source = list("pitch_source", vt_pitch_source_entries, vt_pitch_source_decode.data(), vt_pitch_source_groups, nullptr, 12, 1);
constinit const metapatch_value_type_t metapatch_vt_gate_source = list("gate_source", vt_gate_source_entries, vt_gate_source_decode.data(), vt_gate_source_groups, nullptr, 13, 1);
constinit const metapatch_value_type_t metapatch_vt_trigger_source = list("trigger_source", vt_trigger_source_entries, vt_trigger_source_decode.data(), vt_trigger_source_groups, nullptr, 10, 1);
constinit const metapatch_value_type_t metapatch_vt_value_source = list("value_source", vt_value_source_entries, vt_value_source_decode.data(), vt_value_source_groups, metapatch_describe_value_source, 11, 0);
constinit const metapatch_value_type_t metapatch_vt_volume = continuous("volume", metapatch_format_volume, 0, 1, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_25percent = continuous("25percent", metapatch_format_25percent, 0, 1, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_bidirectional = continuous("bidirectional", metapatch_format_bidirectional, 1, 1, 0, 64);
constinit const metapatch_value_type_t metapatch_vt_pan = continuous("pan", metapatch_format_pan, 1, 1, 0, 64);
constinit const metapatch_value_type_t metapatch_vt_pitch_semitone = continuous("pitch_semitone", metapatch_format_pitch_semitone, 1, 1, 0, 64);
constinit const metapatch_value_type_t metapatch_vt_pitch_fine = continuous("pitch_fine", metapatch_format_pitch_fine, 1, 1, 0, 64);
constinit const metapatch_value_type_t metapatch_vt_pitch_octave = continuous("pitch_octave", metapatch_format_pitch_octave, 1, 1, 0, 64);
constinit const metapatch_value_type_t metapatch_vt_filter_cutoff = continuous("filter_cutoff", metapatch_format_filter_cutoff, 0, 1, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_counter_steps = continuous("counter_steps", metapatch_format_counter_steps, 0, 1, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_boolean = list("boolean", vt_boolean_entries, vt_boolean_decode.data(), no_groups, nullptr, 2, 0);
constinit const metapatch_value_type_t metapatch_vt_envelope_time = continuous("envelope_time", metapatch_format_envelope_time, 0, 1, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_delay_time = continuous("delay_time", metapatch_format_delay_time, 0, 1, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_chorus_time = continuous("chorus_time", metapatch_format_chorus_time, 0, 1, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_chorus_rate = continuous("chorus_rate", metapatch_format_chorus_rate, 0, 1, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_pitch_shifter_time = continuous("pitch_shifter_time", metapatch_format_pitch_shifter_time, 0, 1, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_glide_type = list("glide_type", vt_glide_type_entries, vt_glide_type_decode.data(), no_groups, nullptr, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_smooth_shape = list("smooth_shape", vt_smooth_shape_entries, vt_smooth_shape_decode.data(), no_groups, nullptr, 0, 1);
constinit const metapatch_value_type_t metapatch_vt_glide_time = continuous("glide_time", metapatch_format_glide_time, 0, 1, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_gain = continuous("gain", metapatch_format_gain, 0, 1, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_keyfollow = continuous("keyfollow", metapatch_format_keyfollow, 1, 1, 0, 64);
constinit const metapatch_value_type_t metapatch_vt_curve_type = list("curve_type", vt_curve_type_entries, vt_curve_type_decode.data(), no_groups, nullptr, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_lfo_shape = list("lfo_shape", vt_lfo_shape_entries, vt_lfo_shape_decode.data(), no_groups, nullptr, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_lfo_rate = continuous("lfo_rate", metapatch_format_lfo_rate, 0, 1, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_slow_lfo_period = continuous("slow_lfo_period", metapatch_format_slow_lfo_period, 0, 1, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_mapping_amount = continuous("mapping_amount", metapatch_format_mapping_amount, 1, 1, 0, 64);
constinit const metapatch_value_type_t metapatch_vt_bus = list("bus", vt_bus_entries, vt_bus_decode.data(), no_groups, nullptr, 3, 0);
constinit const metapatch_value_type_t metapatch_vt_bus_with_both = list("bus_with_both", vt_bus_with_both_entries, vt_bus_with_both_decode.data(), no_groups, nullptr, 5, 0);
constinit const metapatch_value_type_t metapatch_vt_filter_svf_mode = list("filter_svf_mode", vt_filter_svf_mode_entries, vt_filter_svf_mode_decode.data(), no_groups, nullptr, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_filter_ladder_mode = list("filter_ladder_mode", vt_filter_ladder_mode_entries, vt_filter_ladder_mode_decode.data(), no_groups, nullptr, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_color = list("color", vt_color_entries, vt_color_decode.data(), no_groups, nullptr, 4, 0);
constinit const metapatch_value_type_t metapatch_vt_modal_resonator_voice_count = range("modal_resonator_voice_count", 1, 3, 0, 1);
constinit const metapatch_value_type_t metapatch_vt_string_resonator_voice_count = range("string_resonator_voice_count", 1, 3, 0, 1);
constinit const metapatch_value_type_t metapatch_vt_modal_resonator_quality = list("modal_resonator_quality", vt_modal_resonator_quality_entries, vt_modal_resonator_quality_decode.data(), no_groups, nullptr, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_zarni_sub_waveform = list("zarni_sub_waveform", vt_zarni_sub_waveform_entries, vt_zarni_sub_waveform_decode.data(), no_groups, nullptr, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_zarni_sync_waveform = list("zarni_sync_waveform", vt_zarni_sync_waveform_entries, vt_zarni_sync_waveform_decode.data(), no_groups, nullptr, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_zarni_x3_waveform = list("zarni_x3_waveform", vt_zarni_x3_waveform_entries, vt_zarni_x3_waveform_decode.data(), no_groups, nullptr, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_zarni_zpdf_mode = list("zarni_zpdf_mode", vt_zarni_zpdf_mode_entries, vt_zarni_zpdf_mode_decode.data(), no_groups, nullptr, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_zarni_fm_topology = list("zarni_fm_topology", vt_zarni_fm_topology_entries, vt_zarni_fm_topology_decode.data(), no_groups, nullptr, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_envelope_shape = continuous("envelope_shape", metapatch_format_envelope_shape, 1, 1, 0, 64);
constinit const metapatch_value_type_t metapatch_vt_lfo_fade = continuous("lfo_fade", metapatch_format_lfo_fade, 1, 1, 0, 64);
constinit const metapatch_value_type_t metapatch_vt_curve_amount = continuous("curve_amount", metapatch_format_curve_amount, 1, 1, 0, 64);
constinit const metapatch_value_type_t metapatch_vt_calculate_operation = list("calculate_operation", vt_calculate_operation_entries, vt_calculate_operation_decode.data(), no_groups, nullptr, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_trigger_operation = list("trigger_operation", vt_trigger_operation_entries, vt_trigger_operation_decode.data(), no_groups, nullptr, 0, 1);
constinit const metapatch_value_type_t metapatch_vt_logical_operation = list("logical_operation", vt_logical_operation_entries, vt_logical_operation_decode.data(), no_groups, nullptr, 0, 1);
constinit const metapatch_value_type_t metapatch_vt_zarni_wtbl_wavetable = continuous("zarni_wtbl_wavetable", metapatch_format_zarni_wtbl_wavetable, 0, 1, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_ventalo_preset = list("ventalo_preset", vt_ventalo_preset_entries, vt_ventalo_preset_decode.data(), no_groups, nullptr, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_audio_source = list("audio_source", vt_audio_source_entries, vt_audio_source_decode.data(), no_groups, nullptr, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_overflow_behavior = list("overflow_behavior", vt_overflow_behavior_entries, vt_overflow_behavior_decode.data(), no_groups, nullptr, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_noise_source = list("noise_source", vt_noise_source_entries, vt_noise_source_decode.data(), no_groups, nullptr, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_velenv_follow = list("velenv_follow", vt_velenv_follow_entries, vt_velenv_follow_decode.data(), no_groups, nullptr, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_trigger_output = list("trigger_output", vt_trigger_output_entries, vt_trigger_output_decode.data(), no_groups, nullptr, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_gate_output = list("gate_output", vt_gate_output_entries, vt_gate_output_decode.data(), no_groups, nullptr, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_tuning = list("tuning", vt_tuning_entries, vt_tuning_decode.data(), no_groups, nullptr, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_arpeggiator_mode = list("arpeggiator_mode", vt_arpeggiator_mode_entries, vt_arpeggiator_mode_decode.data(), no_groups, nullptr, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_arpeggiator_offset = continuous("arpeggiator_offset", metapatch_format_arpeggiator_offset, 1, 0, 0, 64);
constinit const metapatch_value_type_t metapatch_vt_arpeggiator_repeats = range("arpeggiator_repeats", 1, 8, 0, 1);
constinit const metapatch_value_type_t metapatch_vt_arpeggiator_swing = continuous("arpeggiator_swing", metapatch_format_arpeggiator_swing, 1, 1, 0, 64);
constinit const metapatch_value_type_t metapatch_vt_arpeggiator_gate = continuous("arpeggiator_gate", metapatch_format_arpeggiator_gate, 0, 1, 0, 32);
constinit const metapatch_value_type_t metapatch_vt_arpeggiator_time = list("arpeggiator_time", vt_arpeggiator_time_entries, vt_arpeggiator_time_decode.data(), no_groups, nullptr, 0, 6);
constinit const metapatch_value_type_t metapatch_vt_time_sync = list("time_sync", vt_time_sync_entries, vt_time_sync_decode.data(), no_groups, nullptr, 0, 6);
constinit const metapatch_value_type_t metapatch_vt_arpeggiator_enabled = list("arpeggiator_enabled", vt_arpeggiator_enabled_entries, vt_arpeggiator_enabled_decode.data(), no_groups, nullptr, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_va_waveform = continuous("va_waveform", metapatch_format_va_waveform, 0, 1, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_fm_operator_scale = continuous("fm_operator_scale", metapatch_format_fm_operator_scale, 0, 1, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_oversampling = list("oversampling", vt_oversampling_entries, vt_oversampling_decode.data(), no_groups, nullptr, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_booster_amount = continuous("booster_amount", metapatch_format_booster_amount, 1, 1, 19, 64);
constinit const metapatch_value_type_t metapatch_vt_compressor_threshold = continuous("compressor_threshold", metapatch_format_compressor_threshold, 0, 1, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_compressor_ratio = continuous("compressor_ratio", metapatch_format_compressor_ratio, 0, 1, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_compressor_knee_width = continuous("compressor_knee_width", metapatch_format_compressor_knee_width, 0, 1, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_compressor_makeup_gain = continuous("compressor_makeup_gain", metapatch_format_compressor_makeup_gain, 0, 1, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_compressor_lookahead = list("compressor_lookahead", vt_compressor_lookahead_entries, vt_compressor_lookahead_decode.data(), no_groups, nullptr, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_compressor_attack_time = continuous("compressor_attack_time", metapatch_format_compressor_attack_time, 0, 1, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_compressor_release_time = continuous("compressor_release_time", metapatch_format_compressor_release_time, 0, 1, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_noise_gate_hysteresis = continuous("noise_gate_hysteresis", metapatch_format_noise_gate_hysteresis, 0, 1, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_noise_gate_attack_time = continuous("noise_gate_attack_time", metapatch_format_noise_gate_attack_time, 0, 1, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_noise_gate_hold_time = continuous("noise_gate_hold_time", metapatch_format_noise_gate_hold_time, 0, 1, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_noise_gate_release_time = continuous("noise_gate_release_time", metapatch_format_noise_gate_release_time, 0, 1, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_noise_gate_lookahead = list("noise_gate_lookahead", vt_noise_gate_lookahead_entries, vt_noise_gate_lookahead_decode.data(), no_groups, nullptr, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_tonewheel_organ_drawbar = continuous("tonewheel_organ_drawbar", metapatch_format_tonewheel_organ_drawbar, 0, 1, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_sequencer_steps = range("sequencer_steps", 1, 16, 0, 1);
constinit const metapatch_value_type_t metapatch_vt_fx_dry_wet = continuous("fx_dry_wet", metapatch_format_fx_dry_wet, 0, 1, 19, 0);
constinit const metapatch_value_type_t metapatch_vt_logistic_map_r = continuous("logistic_map_r", metapatch_format_logistic_map_r, 0, 1, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_polarity_change = list("polarity_change", vt_polarity_change_entries, vt_polarity_change_decode.data(), no_groups, nullptr, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_tent_map_mu = continuous("tent_map_mu", metapatch_format_tent_map_mu, 0, 1, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_chaotic_map_equation = continuous("chaotic_map_equation", metapatch_format_chaotic_map_equation, 0, 1, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_cellular_automaton_rule = continuous("cellular_automaton_rule", metapatch_format_cellular_automaton_rule, 0, 1, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_cellular_automaton_initial_state = continuous("cellular_automaton_initial_state", metapatch_format_cellular_automaton_initial_state, 0, 1, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_cellular_automaton_cell = continuous("cellular_automaton_cell", metapatch_format_cellular_automaton_cell, 0, 1, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_euclidean_sequencer_steps = continuous("euclidean_sequencer_steps", metapatch_format_euclidean_sequencer_steps, 0, 1, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_euclidean_sequencer_proportion = continuous("euclidean_sequencer_proportion", metapatch_format_euclidean_sequencer_proportion, 0, 1, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_hexadecimal_sequencer_digit = continuous("hexadecimal_sequencer_digit", metapatch_format_hexadecimal_sequencer_digit, 0, 1, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_bouncing_ball_initial_height = continuous("bouncing_ball_initial_height", metapatch_format_bouncing_ball_initial_height, 0, 1, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_bitcrusher_depth = continuous("bitcrusher_depth", metapatch_format_bitcrusher_depth, 0, 1, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_bitcrusher_reduction = continuous("bitcrusher_reduction", metapatch_format_bitcrusher_reduction, 0, 1, 0, 0);
constinit const metapatch_value_type_t metapatch_vt_bus_balance = continuous("bus_balance", metapatch_format_bus_balance, 1, 1, 0, 64);

const metapatch_value_type_t* const metapatch_value_types[METAPATCH_VALUE_TYPE_COUNT] = {
    &metapatch_vt_default, &metapatch_vt_macro, &metapatch_vt_osc_type,
    &metapatch_vt_fx_type, &metapatch_vt_mod_type, &metapatch_vt_param,
    &metapatch_vt_module_list, &metapatch_vt_pitch_source, &metapatch_vt_gate_source,
    &metapatch_vt_trigger_source, &metapatch_vt_value_source, &metapatch_vt_volume,
    &metapatch_vt_25percent, &metapatch_vt_bidirectional, &metapatch_vt_pan,
    &metapatch_vt_pitch_semitone, &metapatch_vt_pitch_fine, &metapatch_vt_pitch_octave,
    &metapatch_vt_filter_cutoff, &metapatch_vt_counter_steps, &metapatch_vt_boolean,
    &metapatch_vt_envelope_time, &metapatch_vt_delay_time, &metapatch_vt_chorus_time,
    &metapatch_vt_chorus_rate, &metapatch_vt_pitch_shifter_time, &metapatch_vt_glide_type,
    &metapatch_vt_smooth_shape, &metapatch_vt_glide_time, &metapatch_vt_gain,
    &metapatch_vt_keyfollow, &metapatch_vt_curve_type, &metapatch_vt_lfo_shape,
    &metapatch_vt_lfo_rate, &metapatch_vt_slow_lfo_period, &metapatch_vt_mapping_amount,
    &metapatch_vt_bus, &metapatch_vt_bus_with_both, &metapatch_vt_filter_svf_mode,
    &metapatch_vt_filter_ladder_mode, &metapatch_vt_color, &metapatch_vt_modal_resonator_voice_count,
    &metapatch_vt_string_resonator_voice_count, &metapatch_vt_modal_resonator_quality, &metapatch_vt_zarni_sub_waveform,
    &metapatch_vt_zarni_sync_waveform, &metapatch_vt_zarni_x3_waveform, &metapatch_vt_zarni_zpdf_mode,
    &metapatch_vt_zarni_fm_topology, &metapatch_vt_envelope_shape, &metapatch_vt_lfo_fade,
    &metapatch_vt_curve_amount, &metapatch_vt_calculate_operation, &metapatch_vt_trigger_operation,
    &metapatch_vt_logical_operation, &metapatch_vt_zarni_wtbl_wavetable, &metapatch_vt_ventalo_preset,
    &metapatch_vt_audio_source, &metapatch_vt_overflow_behavior, &metapatch_vt_noise_source,
    &metapatch_vt_velenv_follow, &metapatch_vt_trigger_output, &metapatch_vt_gate_output,
    &metapatch_vt_tuning, &metapatch_vt_arpeggiator_mode, &metapatch_vt_arpeggiator_offset,
    &metapatch_vt_arpeggiator_repeats, &metapatch_vt_arpeggiator_swing, &metapatch_vt_arpeggiator_gate,
    &metapatch_vt_arpeggiator_time, &metapatch_vt_time_sync, &metapatch_vt_arpeggiator_enabled,
    &metapatch_vt_va_waveform, &metapatch_vt_fm_operator_scale, &metapatch_vt_oversampling,
    &metapatch_vt_booster_amount, &metapatch_vt_compressor_threshold, &metapatch_vt_compressor_ratio,
    &metapatch_vt_compressor_knee_width, &metapatch_vt_compressor_makeup_gain, &metapatch_vt_compressor_lookahead,
    &metapatch_vt_compressor_attack_time, &metapatch_vt_compressor_release_time, &metapatch_vt_noise_gate_hysteresis,
    &metapatch_vt_noise_gate_attack_time, &metapatch_vt_noise_gate_hold_time, &metapatch_vt_noise_gate_release_time,
    &metapatch_vt_noise_gate_lookahead, &metapatch_vt_tonewheel_organ_drawbar, &metapatch_vt_sequencer_steps,
    &metapatch_vt_fx_dry_wet, &metapatch_vt_logistic_map_r, &metapatch_vt_polarity_change,
    &metapatch_vt_tent_map_mu, &metapatch_vt_chaotic_map_equation, &metapatch_vt_cellular_automaton_rule,
    &metapatch_vt_cellular_automaton_initial_state, &metapatch_vt_cellular_automaton_cell, &metapatch_vt_euclidean_sequencer_steps,
    &metapatch_vt_euclidean_sequencer_proportion, &metapatch_vt_hexadecimal_sequencer_digit, &metapatch_vt_bouncing_ball_initial_height,
    &metapatch_vt_bitcrusher_depth, &metapatch_vt_bitcrusher_reduction, &metapatch_vt_bus_balance,
};
