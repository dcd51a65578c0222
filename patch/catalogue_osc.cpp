// Oscillator types. Every type but `none` has the extra destination `expression`; its modulatable
// marks are the parameters of its destination list except the pitch offsets `semitone` and `fine`.
#include "patch/catalogue.h"

namespace {

constexpr metapatch_extra_destination_t expression[] = {
    { "expression", "Expression", "Expr", "Sets this oscillator's level, added to the patch's OSC Expression; map the loudness or breath here.", &metapatch_vt_default },
};

constexpr metapatch_param_row_t none_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the sound generator of this oscillator slot; None leaves the slot silent." },
};
constexpr auto none_params = metapatch_make_params(METAPATCH_SECTION_OSC, 0, none_rows);

constexpr metapatch_param_row_t bow_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the sound generator of this oscillator slot; None leaves the slot silent." },
    { "timbre", "Timbre", "TIMBRE", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets the cutoff of the low-pass filter on the bowing noise: darker to the left, brighter to the right." },
    { "pressure", "Bow pressure", "PRESSURE", &metapatch_vt_default, 89, 1, METAPATCH_CELL_AUTO,
      "Sets how hard the bow presses, which changes the balance of rough friction and plain noise." },
};
constexpr auto bow_params = metapatch_make_params(METAPATCH_SECTION_OSC, 1, bow_rows);
constexpr uint8_t bow_dest[] = { 32, 1, 2 };

constexpr metapatch_param_row_t wind_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the sound generator of this oscillator slot; None leaves the slot silent." },
    { "timbre", "Timbre", "TIMBRE", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets how fast the stored noise is read: a low rumble to the left, a bright hiss to the right." },
    { "color", "Color", "COLOR", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Chooses which part of the stored noise is read, changing the character of the air." },
    { "flow", "Flow", "FLOW", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets where in the stored noise the reading jumps at random, changing the motion of the air." },
};
constexpr auto wind_params = metapatch_make_params(METAPATCH_SECTION_OSC, 2, wind_rows);
constexpr uint8_t wind_dest[] = { 32, 1, 2, 3 };

constexpr metapatch_param_row_t strike_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the sound generator of this oscillator slot; None leaves the slot silent." },
    { "timbre", "Timbre", "TIMBRE", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets the brightness of the hit: sample speed, impulse strength and filter cutoff together." },
    { "mallet", "Mallet type", "MALLET", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Chooses the kind of hit, from sampled mallets through single impulses to bouncing particles, and its detail." },
    { "trigger", "Trigger", "TRIGGER", &metapatch_vt_trigger_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger that strikes a new hit." },
};
constexpr auto strike_params = metapatch_make_params(METAPATCH_SECTION_OSC, 3, strike_rows);
constexpr uint8_t strike_dest[] = { 32, 1, 2 };

constexpr metapatch_param_row_t noise_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the sound generator of this oscillator slot; None leaves the slot silent." },
};
constexpr auto noise_params = metapatch_make_params(METAPATCH_SECTION_OSC, 4, noise_rows);
constexpr uint8_t noise_dest[] = { 32 };

constexpr metapatch_param_row_t zarni_nois_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the sound generator of this oscillator slot; None leaves the slot silent." },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the pitch this module follows: the played note, the arpeggiator, a chord note, an earlier note or a fixed middle pitch." },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Transposes the pitch in semitones from the pitch source (the centre value adds nothing)." },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Detunes the pitch by up to one semitone either way (the centre value adds nothing)." },
    { "resonance", "Filter resonance", "RESO", &metapatch_vt_default, 127, 1, METAPATCH_CELL_AUTO,
      "Sets the resonance of the filter the noise passes through; high values whistle at the played pitch." },
    { "mode", "Filter mode", "MODE", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Cross-fades the filter from low-pass (left) through band-pass (centre) to high-pass (right)." },
};
constexpr auto zarni_nois_params = metapatch_make_params(METAPATCH_SECTION_OSC, 5, zarni_nois_rows);
constexpr uint8_t zarni_nois_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_twnq_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the sound generator of this oscillator slot; None leaves the slot silent." },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the pitch this module follows: the played note, the arpeggiator, a chord note, an earlier note or a fixed middle pitch." },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Transposes the pitch in semitones from the pitch source (the centre value adds nothing)." },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Detunes the pitch by up to one semitone either way (the centre value adds nothing)." },
    { "resonance", "Filter resonance", "RESO", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets the sharpness of the two resonant peaks that ring in the noise." },
    { "peak_distance", "Peak distance", "PEAK.DST", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets the interval between the two resonant peaks." },
};
constexpr auto zarni_twnq_params = metapatch_make_params(METAPATCH_SECTION_OSC, 6, zarni_twnq_rows);
constexpr uint8_t zarni_twnq_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_clkn_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the sound generator of this oscillator slot; None leaves the slot silent." },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the pitch this module follows: the played note, the arpeggiator, a chord note, an earlier note or a fixed middle pitch." },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Transposes the pitch in semitones from the pitch source (the centre value adds nothing)." },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Detunes the pitch by up to one semitone either way (the centre value adds nothing)." },
    { "cycle_length", "Cycle length", "CYCLE", &metapatch_vt_default, 121, 1, METAPATCH_CELL_AUTO,
      "Sets how many random values the looped sample holds, from a pitched buzz to unpitched noise." },
    { "quantization", "Quantization", "QUANTIZE", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Rounds the random values to fewer levels for a coarser, more digital sound." },
    { "trigger", "Trigger", "TRIGGER", &metapatch_vt_trigger_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger that draws a new random sample." },
};
constexpr auto zarni_clkn_params = metapatch_make_params(METAPATCH_SECTION_OSC, 7, zarni_clkn_rows);
constexpr uint8_t zarni_clkn_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_clou_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the sound generator of this oscillator slot; None leaves the slot silent." },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the pitch this module follows: the played note, the arpeggiator, a chord note, an earlier note or a fixed middle pitch." },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Transposes the pitch in semitones from the pitch source (the centre value adds nothing)." },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Detunes the pitch by up to one semitone either way (the centre value adds nothing)." },
    { "density", "Grain density/overlap", "DENSITY", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets how often sine grains start and how much they overlap, from sparse blips to a dense cloud." },
    { "randomization", "Grain randomization", "RANDOM", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Randomises the pitch and timing of the grains." },
};
constexpr auto zarni_clou_params = metapatch_make_params(METAPATCH_SECTION_OSC, 8, zarni_clou_rows);
constexpr uint8_t zarni_clou_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_prtc_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the sound generator of this oscillator slot; None leaves the slot silent." },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the pitch this module follows: the played note, the arpeggiator, a chord note, an earlier note or a fixed middle pitch." },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Transposes the pitch in semitones from the pitch source (the centre value adds nothing)." },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Detunes the pitch by up to one semitone either way (the centre value adds nothing)." },
    { "density", "Particle density/overlap", "DENSITY", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets how often particles hit the resonators, from rare drops to a dense rain." },
    { "randomization", "Particle randomization", "RANDOM", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Randomises the detuning of the three resonators that each particle rings." },
};
constexpr auto zarni_prtc_params = metapatch_make_params(METAPATCH_SECTION_OSC, 9, zarni_prtc_rows);
constexpr uint8_t zarni_prtc_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_qpsk_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the sound generator of this oscillator slot; None leaves the slot silent." },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the pitch this module follows: the played note, the arpeggiator, a chord note, an earlier note or a fixed middle pitch." },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Transposes the pitch in semitones from the pitch source (the centre value adds nothing)." },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Detunes the pitch by up to one semitone either way (the centre value adds nothing)." },
    { "baud_rate", "Baud rate", "BAUD", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets how fast the data symbols change, relative to the carrier pitch." },
    { "modulation", "Data modulation", "DATA.MOD", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Changes the data the carrier is keyed with, from a steady tone to a scrambled stream." },
    { "trigger", "Trigger", "TRIGGER", &metapatch_vt_trigger_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger that restarts the data frame." },
};
constexpr auto zarni_qpsk_params = metapatch_make_params(METAPATCH_SECTION_OSC, 10, zarni_qpsk_rows);
constexpr uint8_t zarni_qpsk_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_toy_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the sound generator of this oscillator slot; None leaves the slot silent." },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the pitch this module follows: the played note, the arpeggiator, a chord note, an earlier note or a fixed middle pitch." },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Transposes the pitch in semitones from the pitch source (the centre value adds nothing)." },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Detunes the pitch by up to one semitone either way (the centre value adds nothing)." },
    { "clock_rate", "Clock rate", "CLOCK", &metapatch_vt_default, 127, 1, METAPATCH_CELL_AUTO,
      "Sets the sample-and-hold clock of the toy circuit; lower values alias and grind." },
    { "bit_crushing", "Bit-crushing", "CRUSH", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets how many bits the 8-bit sawtooth loses, from clean to broken." },
};
constexpr auto zarni_toy_params = metapatch_make_params(METAPATCH_SECTION_OSC, 11, zarni_toy_rows);
constexpr uint8_t zarni_toy_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t modal_resonator_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the sound generator of this oscillator slot; None leaves the slot silent." },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the pitch this module follows: the played note, the arpeggiator, a chord note, an earlier note or a fixed middle pitch." },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Transposes the pitch in semitones from the pitch source (the centre value adds nothing)." },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Detunes the pitch by up to one semitone either way (the centre value adds nothing)." },
    { "structure", "Harmonic structure", "STRUCT", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Moves the modes from harmonic (string-like) to inharmonic (bar, plate and bell-like) ratios." },
    { "brightness", "Brightness", "BRIGHT", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets how strong the high modes are: dull wood to the left, bright metal to the right." },
    { "damping", "Damping", "DAMPING", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets how quickly the struck sound dies away (more damping, shorter ring)." },
    { "position", "Position", "POSITION", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets where the structure is struck, which changes the balance of its modes." },
    { "voices", "Voice count", "VOICES", &metapatch_vt_modal_resonator_voice_count, 1, 0, METAPATCH_CELL_AUTO,
      "Sets how many struck notes ring on together (1 to 3); changing it silences the resonator." },
    { "quality", "Quality", "QUALITY", &metapatch_vt_modal_resonator_quality, 0, 0, METAPATCH_CELL_AUTO,
      "Sets how many modes are computed: more modes sound richer and cost more load." },
    { "trigger", "Trigger", "TRIGGER", &metapatch_vt_trigger_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger that strikes the next note (new notes also strike it)." },
};
constexpr auto modal_resonator_params = metapatch_make_params(METAPATCH_SECTION_OSC, 12, modal_resonator_rows);
constexpr uint8_t modal_resonator_dest[] = { 32, 2, 3, 4, 5, 6, 7 };

constexpr metapatch_param_row_t string_resonator_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the sound generator of this oscillator slot; None leaves the slot silent." },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the pitch this module follows: the played note, the arpeggiator, a chord note, an earlier note or a fixed middle pitch." },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Transposes the pitch in semitones from the pitch source (the centre value adds nothing)." },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Detunes the pitch by up to one semitone either way (the centre value adds nothing)." },
    { "structure", "Structure", "STRUCT", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Adds stiffness and dispersion to the string, from a plain string to a metallic, inharmonic one." },
    { "brightness", "Brightness", "BRIGHT", &metapatch_vt_default, 127, 1, METAPATCH_CELL_AUTO,
      "Sets how bright the excitation and the string are." },
    { "damping", "Damping", "DAMPING", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets how quickly the plucked string dies away (more damping, shorter ring)." },
    { "position", "Position", "POSITION", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets where the string is excited, which cancels some harmonics." },
    { "voices", "Voice count", "VOICES", &metapatch_vt_string_resonator_voice_count, 1, 0, METAPATCH_CELL_AUTO,
      "Sets how many plucked notes ring on together (1 to 3); changing it silences the strings." },
    { "trigger", "Trigger", "TRIGGER", &metapatch_vt_trigger_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger that plucks the next note (new notes also pluck it)." },
};
constexpr auto string_resonator_params = metapatch_make_params(METAPATCH_SECTION_OSC, 13, string_resonator_rows);
constexpr uint8_t string_resonator_dest[] = { 32, 2, 3, 4, 5, 6, 7 };

constexpr metapatch_param_row_t ventalo_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the sound generator of this oscillator slot; None leaves the slot silent." },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the pitch this module follows: the played note, the arpeggiator, a chord note, an earlier note or a fixed middle pitch." },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Transposes the pitch in semitones from the pitch source (the centre value adds nothing)." },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Detunes the pitch by up to one semitone either way (the centre value adds nothing)." },
    { "loss_filter", "Loss filter", "LOSS.FLT", &metapatch_vt_bidirectional, 64, 1, METAPATCH_CELL_AUTO,
      "Sets the losses in the bore: darker and softer to the left, brighter and freer to the right." },
    { "noise", "Noise", "NOISE", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Adds breath noise to the air flow." },
    { "growl", "Growl", "GROWL", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Adds a growl, an amplitude modulation of the breath at a ratio of the played pitch." },
    { "am_depth", "AM depth", "AM.DEPTH", &metapatch_vt_bidirectional, 64, 1, METAPATCH_CELL_AUTO,
      "Sets the depth of the amplitude modulation of the instrument's output." },
    { "preset", "Preset", "PRESET", &metapatch_vt_ventalo_preset, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the instrument model: Reed One, Flute, Duduk or Corvinet." },
};
constexpr auto ventalo_params = metapatch_make_params(METAPATCH_SECTION_OSC, 14, ventalo_rows);
constexpr uint8_t ventalo_dest[] = { 32, 2, 3, 4, 5, 6, 7 };

constexpr metapatch_param_row_t brass_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the sound generator of this oscillator slot; None leaves the slot silent." },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the pitch this module follows: the played note, the arpeggiator, a chord note, an earlier note or a fixed middle pitch." },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Transposes the pitch in semitones from the pitch source (the centre value adds nothing)." },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Detunes the pitch by up to one semitone either way (the centre value adds nothing)." },
    { "timbre", "Timbre", "TIMBRE", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Changes the lip tension and bore response, from a mellow to a brighter, brassier tone." },
    { "drive", "Drive", "DRIVE", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Drives the mouth pressure harder into the lip non-linearity for a rougher, louder tone." },
    { "growl", "Growl", "GROWL", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Adds a growling modulation to the mouth pressure." },
    { "reflection", "Reflection", "REFLECT", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Changes how much sound the bell reflects back into the bore, from open to muted." },
};
constexpr auto brass_params = metapatch_make_params(METAPATCH_SECTION_OSC, 15, brass_rows);
constexpr uint8_t brass_dest[] = { 32, 2, 3, 4, 5, 6, 7 };

constexpr metapatch_param_row_t zarni_pluk_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the sound generator of this oscillator slot; None leaves the slot silent." },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the pitch this module follows: the played note, the arpeggiator, a chord note, an earlier note or a fixed middle pitch." },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Transposes the pitch in semitones from the pitch source (the centre value adds nothing)." },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Detunes the pitch by up to one semitone either way (the centre value adds nothing)." },
    { "damping", "Damping", "DAMPING", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets how quickly the plucked string dies away." },
    { "position", "Pluck position", "POSITION", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets where the string is plucked, from the middle (round) to near the bridge (thin)." },
    { "trigger", "Trigger", "TRIGGER", &metapatch_vt_trigger_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger that plucks the next note (new notes also pluck it)." },
};
constexpr auto zarni_pluk_params = metapatch_make_params(METAPATCH_SECTION_OSC, 16, zarni_pluk_rows);
constexpr uint8_t zarni_pluk_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_bowd_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the sound generator of this oscillator slot; None leaves the slot silent." },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the pitch this module follows: the played note, the arpeggiator, a chord note, an earlier note or a fixed middle pitch." },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Transposes the pitch in semitones from the pitch source (the centre value adds nothing)." },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Detunes the pitch by up to one semitone either way (the centre value adds nothing)." },
    { "friction", "Friction", "FRICTION", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets the friction between bow and string, from a light whisper to a scratchy attack." },
    { "position", "Bow position", "POSITION", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets where the bow touches the string, from sul tasto (soft) to sul ponticello (glassy)." },
};
constexpr auto zarni_bowd_params = metapatch_make_params(METAPATCH_SECTION_OSC, 17, zarni_bowd_rows);
constexpr uint8_t zarni_bowd_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_blow_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the sound generator of this oscillator slot; None leaves the slot silent." },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the pitch this module follows: the played note, the arpeggiator, a chord note, an earlier note or a fixed middle pitch." },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Transposes the pitch in semitones from the pitch source (the centre value adds nothing)." },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Detunes the pitch by up to one semitone either way (the centre value adds nothing)." },
    { "pressure", "Air pressure", "PRESSURE", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Adds steady air pressure to the breath that the voice level gives." },
    { "geometry", "Instrument geometry", "GEOMETRY", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Changes the shape of the bore and reed, and with it the instrument's tone." },
};
constexpr auto zarni_blow_params = metapatch_make_params(METAPATCH_SECTION_OSC, 18, zarni_blow_rows);
constexpr uint8_t zarni_blow_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_flut_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the sound generator of this oscillator slot; None leaves the slot silent." },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the pitch this module follows: the played note, the arpeggiator, a chord note, an earlier note or a fixed middle pitch." },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Transposes the pitch in semitones from the pitch source (the centre value adds nothing)." },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Detunes the pitch by up to one semitone either way (the centre value adds nothing)." },
    { "pressure", "Air pressure", "PRESSURE", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Adds steady air pressure to the breath that the voice level gives; high values overblow." },
    { "geometry", "Instrument geometry", "GEOMETRY", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Changes the jet and bore, and with it the flute's tone." },
};
constexpr auto zarni_flut_params = metapatch_make_params(METAPATCH_SECTION_OSC, 19, zarni_flut_rows);
constexpr uint8_t zarni_flut_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t tonewheel_organ_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the sound generator of this oscillator slot; None leaves the slot silent." },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the pitch this module follows: the played note, the arpeggiator, a chord note, an earlier note or a fixed middle pitch." },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Transposes the pitch in semitones from the pitch source (the centre value adds nothing)." },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Detunes the pitch by up to one semitone either way (the centre value adds nothing)." },
    { "gain", "Gain", "GAIN", &metapatch_vt_default, 95, 1, METAPATCH_CELL_AUTO,
      "Drives the organ's saturating output stage, from clean to growling." },
    { "click_level", "Key click level", "CLICK", &metapatch_vt_default, 32, 1, METAPATCH_CELL_AUTO,
      "Sets the loudness of the key click at the start of each note." },
    { "perc_level", "Percussion level", "PERC", &metapatch_vt_bidirectional, 95, 1, METAPATCH_CELL_AUTO,
      "Sets the level of the decaying percussion: left of centre on the third harmonic, right of centre on the second." },
    { "preset", "Preset", "PRESET", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Chooses one of the 76 built-in drawbar registrations." },
    { "mix", "Preset/custom mix", "MIX", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Blends the preset registration (left) with the nine drawbars set by hand (right)." },
    { "drawbar0", "Sub-fundamental", "SUB.FUND", &metapatch_vt_tonewheel_organ_drawbar, 0, 1, METAPATCH_CELL_AUTO,
      "Sets the level of the sub-fundamental (an octave below) drawbar in the hand-set registration." },
    { "drawbar1", "Sub-third", "SUB.3RD", &metapatch_vt_tonewheel_organ_drawbar, 0, 1, METAPATCH_CELL_AUTO,
      "Sets the level of the sub-third drawbar (a fifth above the fundamental) in the hand-set registration." },
    { "drawbar2", "Fundamental", "FUNDAM", &metapatch_vt_tonewheel_organ_drawbar, 127, 1, METAPATCH_CELL_AUTO,
      "Sets the level of the fundamental drawbar in the hand-set registration." },
    { "drawbar3", "2nd harmonic", "2ND.HARM", &metapatch_vt_tonewheel_organ_drawbar, 0, 1, METAPATCH_CELL_AUTO,
      "Sets the level of the second harmonic (an octave up) drawbar in the hand-set registration." },
    { "drawbar4", "3rd harmonic", "3RD.HARM", &metapatch_vt_tonewheel_organ_drawbar, 0, 1, METAPATCH_CELL_AUTO,
      "Sets the level of the third harmonic (an octave and a fifth up) drawbar in the hand-set registration." },
    { "drawbar5", "4th harmonic", "4TH.HARM", &metapatch_vt_tonewheel_organ_drawbar, 64, 1, METAPATCH_CELL_AUTO,
      "Sets the level of the fourth harmonic (two octaves up) drawbar in the hand-set registration." },
    { "drawbar6", "5th harmonic", "5TH.HARM", &metapatch_vt_tonewheel_organ_drawbar, 0, 1, METAPATCH_CELL_AUTO,
      "Sets the level of the fifth harmonic drawbar in the hand-set registration." },
    { "drawbar7", "6th harmonic", "6TH.HARM", &metapatch_vt_tonewheel_organ_drawbar, 0, 1, METAPATCH_CELL_AUTO,
      "Sets the level of the sixth harmonic drawbar in the hand-set registration." },
    { "drawbar8", "8th harmonic", "8TH.HARM", &metapatch_vt_tonewheel_organ_drawbar, 0, 1, METAPATCH_CELL_AUTO,
      "Sets the level of the eighth harmonic (three octaves up) drawbar in the hand-set registration." },
};
constexpr auto tonewheel_organ_params = metapatch_make_params(METAPATCH_SECTION_OSC, 20, tonewheel_organ_rows);
constexpr uint8_t tonewheel_organ_dest[] = { 32, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17 };

constexpr metapatch_param_row_t melodica_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the sound generator of this oscillator slot; None leaves the slot silent." },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the pitch this module follows: the played note, the arpeggiator, a chord note, an earlier note or a fixed middle pitch." },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Transposes the pitch in semitones from the pitch source (the centre value adds nothing)." },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Detunes the pitch by up to one semitone either way (the centre value adds nothing)." },
    { "timbre", "Timbre", "TIMBRE", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets how hard the reed is driven into its clippers, from a soft to a buzzing tone." },
    { "color", "Color", "COLOR", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Shifts the balance between the two clippers, changing the harmonic colour." },
    { "oversampling", "Oversampling", "OVERSPL", &metapatch_vt_boolean, 1, 0, METAPATCH_CELL_AUTO,
      "When on, the reed runs at twice the engine rate for less aliasing, at a higher load." },
    { "trigger", "Note trigger", "TRIGGER", &metapatch_vt_trigger_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger that articulates a note change (a short dip and a glide to the new pitch)." },
};
constexpr auto melodica_params = metapatch_make_params(METAPATCH_SECTION_OSC, 21, melodica_rows);
constexpr uint8_t melodica_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_bell_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the sound generator of this oscillator slot; None leaves the slot silent." },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the pitch this module follows: the played note, the arpeggiator, a chord note, an earlier note or a fixed middle pitch." },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Transposes the pitch in semitones from the pitch source (the centre value adds nothing)." },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Detunes the pitch by up to one semitone either way (the centre value adds nothing)." },
    { "damping", "Damping", "DAMPING", &metapatch_vt_default, 95, 1, METAPATCH_CELL_AUTO,
      "Sets how long the bell rings (more damping, shorter ring)." },
    { "inharmonicity", "Inharmonicity", "INHARM", &metapatch_vt_default, 127, 1, METAPATCH_CELL_AUTO,
      "Moves the bell's partials from harmonic to their inharmonic bell ratios." },
    { "trigger", "Trigger", "TRIGGER", &metapatch_vt_trigger_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger that strikes the bell (new notes also strike it)." },
};
constexpr auto zarni_bell_params = metapatch_make_params(METAPATCH_SECTION_OSC, 22, zarni_bell_rows);
constexpr uint8_t zarni_bell_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_drum_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the sound generator of this oscillator slot; None leaves the slot silent." },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the pitch this module follows: the played note, the arpeggiator, a chord note, an earlier note or a fixed middle pitch." },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Transposes the pitch in semitones from the pitch source (the centre value adds nothing)." },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Detunes the pitch by up to one semitone either way (the centre value adds nothing)." },
    { "damping", "Damping", "DAMPING", &metapatch_vt_default, 95, 1, METAPATCH_CELL_AUTO,
      "Sets how long the metal drum rings." },
    { "brightness", "Brightness", "BRIGHT", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets how strong the noise and the upper partials are." },
    { "trigger", "Trigger", "TRIGGER", &metapatch_vt_trigger_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger that strikes the drum (new notes also strike it)." },
};
constexpr auto zarni_drum_params = metapatch_make_params(METAPATCH_SECTION_OSC, 23, zarni_drum_rows);
constexpr uint8_t zarni_drum_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_kick_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the sound generator of this oscillator slot; None leaves the slot silent." },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the pitch this module follows: the played note, the arpeggiator, a chord note, an earlier note or a fixed middle pitch." },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Transposes the pitch in semitones from the pitch source (the centre value adds nothing)." },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Detunes the pitch by up to one semitone either way (the centre value adds nothing)." },
    { "decay", "Resonant decay", "DECAY", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets how long the kick's resonant body rings." },
    { "tone", "Tone", "TONE", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets the brightness of the kick's attack and body." },
    { "trigger", "Trigger", "TRIGGER", &metapatch_vt_trigger_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger that strikes the kick (new notes also strike it)." },
};
constexpr auto zarni_kick_params = metapatch_make_params(METAPATCH_SECTION_OSC, 24, zarni_kick_rows);
constexpr uint8_t zarni_kick_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_cymb_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the sound generator of this oscillator slot; None leaves the slot silent." },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the pitch this module follows: the played note, the arpeggiator, a chord note, an earlier note or a fixed middle pitch." },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Transposes the pitch in semitones from the pitch source (the centre value adds nothing)." },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Detunes the pitch by up to one semitone either way (the centre value adds nothing)." },
    { "filter", "Filter", "FILTER", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets the cutoff of the filter on the metallic noise." },
    { "tone", "Tone", "TONE", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Blends the square-wave metal (left) with the clocked noise (right)." },
};
constexpr auto zarni_cymb_params = metapatch_make_params(METAPATCH_SECTION_OSC, 25, zarni_cymb_rows);
constexpr uint8_t zarni_cymb_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_snar_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the sound generator of this oscillator slot; None leaves the slot silent." },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the pitch this module follows: the played note, the arpeggiator, a chord note, an earlier note or a fixed middle pitch." },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Transposes the pitch in semitones from the pitch source (the centre value adds nothing)." },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Detunes the pitch by up to one semitone either way (the centre value adds nothing)." },
    { "tone", "Tone", "TONE", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets the balance and pitch of the two drum-body resonances." },
    { "snappy", "Noise mix", "SNAPPY", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets how much snare-wire noise is mixed with the drum body." },
    { "trigger", "Trigger", "TRIGGER", &metapatch_vt_trigger_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger that strikes the snare (new notes also strike it)." },
};
constexpr auto zarni_snar_params = metapatch_make_params(METAPATCH_SECTION_OSC, 26, zarni_snar_rows);
constexpr uint8_t zarni_snar_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t sine_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the sound generator of this oscillator slot; None leaves the slot silent." },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the pitch this module follows: the played note, the arpeggiator, a chord note, an earlier note or a fixed middle pitch." },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Transposes the pitch in semitones from the pitch source (the centre value adds nothing)." },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Detunes the pitch by up to one semitone either way (the centre value adds nothing)." },
};
constexpr auto sine_params = metapatch_make_params(METAPATCH_SECTION_OSC, 27, sine_rows);
constexpr uint8_t sine_dest[] = { 32, 2, 3 };

constexpr metapatch_param_row_t triangle_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the sound generator of this oscillator slot; None leaves the slot silent." },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the pitch this module follows: the played note, the arpeggiator, a chord note, an earlier note or a fixed middle pitch." },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Transposes the pitch in semitones from the pitch source (the centre value adds nothing)." },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Detunes the pitch by up to one semitone either way (the centre value adds nothing)." },
};
constexpr auto triangle_params = metapatch_make_params(METAPATCH_SECTION_OSC, 28, triangle_rows);
constexpr uint8_t triangle_dest[] = { 32, 2, 3 };

constexpr metapatch_param_row_t square_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the sound generator of this oscillator slot; None leaves the slot silent." },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the pitch this module follows: the played note, the arpeggiator, a chord note, an earlier note or a fixed middle pitch." },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Transposes the pitch in semitones from the pitch source (the centre value adds nothing)." },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Detunes the pitch by up to one semitone either way (the centre value adds nothing)." },
    { "pulse_width", "Pulse width", "PW", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets the width of the pulse: a square at the centre, thinner toward either end." },
};
constexpr auto square_params = metapatch_make_params(METAPATCH_SECTION_OSC, 29, square_rows);
constexpr uint8_t square_dest[] = { 32, 2, 3, 4 };

constexpr metapatch_param_row_t sawtooth_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the sound generator of this oscillator slot; None leaves the slot silent." },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the pitch this module follows: the played note, the arpeggiator, a chord note, an earlier note or a fixed middle pitch." },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Transposes the pitch in semitones from the pitch source (the centre value adds nothing)." },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Detunes the pitch by up to one semitone either way (the centre value adds nothing)." },
};
constexpr auto sawtooth_params = metapatch_make_params(METAPATCH_SECTION_OSC, 30, sawtooth_rows);
constexpr uint8_t sawtooth_dest[] = { 32, 2, 3 };

constexpr metapatch_param_row_t va_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the sound generator of this oscillator slot; None leaves the slot silent." },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the pitch this module follows: the played note, the arpeggiator, a chord note, an earlier note or a fixed middle pitch." },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Transposes the pitch in semitones from the pitch source (the centre value adds nothing)." },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Detunes the pitch by up to one semitone either way (the centre value adds nothing)." },
    { "waveform", "Waveform", "WAVE", &metapatch_vt_va_waveform, 0, 1, METAPATCH_CELL_AUTO,
      "Morphs the wave from sine through triangle, sawtooth and square to a narrow pulse." },
};
constexpr auto va_params = metapatch_make_params(METAPATCH_SECTION_OSC, 31, va_rows);
constexpr uint8_t va_dest[] = { 32, 2, 3, 4 };

constexpr metapatch_param_row_t zarni_sub_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the sound generator of this oscillator slot; None leaves the slot silent." },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the pitch this module follows: the played note, the arpeggiator, a chord note, an earlier note or a fixed middle pitch." },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Transposes the pitch in semitones from the pitch source (the centre value adds nothing)." },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Detunes the pitch by up to one semitone either way (the centre value adds nothing)." },
    { "pwm", "Pulse width", "PW", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets the pulse width of the main wave." },
    { "sub", "Sub-oscillator", "SUB", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Sets the level of the square sub-oscillator below the main wave." },
    { "waveform", "Waveform", "WAVE", &metapatch_vt_zarni_sub_waveform, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the main wave: a pulse (Square) or a sum of two sawtooths." },
};
constexpr auto zarni_sub_params = metapatch_make_params(METAPATCH_SECTION_OSC, 32, zarni_sub_rows);
constexpr uint8_t zarni_sub_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_csaw_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the sound generator of this oscillator slot; None leaves the slot silent." },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the pitch this module follows: the played note, the arpeggiator, a chord note, an earlier note or a fixed middle pitch." },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Transposes the pitch in semitones from the pitch source (the centre value adds nothing)." },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Detunes the pitch by up to one semitone either way (the centre value adds nothing)." },
    { "notch_width", "Notch width", "NOTCH", &metapatch_vt_25percent, 64, 1, METAPATCH_CELL_AUTO,
      "Sets the width of the held notch before each rise of the sawtooth." },
    { "discontinuity_depth", "Discontinuity depth", "DISCONT", &metapatch_vt_bidirectional, 64, 1, METAPATCH_CELL_AUTO,
      "Sets the depth and sign of the step at the notch, from smooth to biting." },
};
constexpr auto zarni_csaw_params = metapatch_make_params(METAPATCH_SECTION_OSC, 33, zarni_csaw_rows);
constexpr uint8_t zarni_csaw_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_morph_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the sound generator of this oscillator slot; None leaves the slot silent." },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the pitch this module follows: the played note, the arpeggiator, a chord note, an earlier note or a fixed middle pitch." },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Transposes the pitch in semitones from the pitch source (the centre value adds nothing)." },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Detunes the pitch by up to one semitone either way (the centre value adds nothing)." },
    { "waveform", "Waveform", "WAVE", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Morphs from triangle through sawtooth and square to a narrow pulse." },
    { "tone", "Tone", "TONE", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets the overdrive and the low-pass filter together; the overdrive fades out above note 80." },
};
constexpr auto zarni_morph_params = metapatch_make_params(METAPATCH_SECTION_OSC, 34, zarni_morph_rows);
constexpr uint8_t zarni_morph_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_sawsqr_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the sound generator of this oscillator slot; None leaves the slot silent." },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the pitch this module follows: the played note, the arpeggiator, a chord note, an earlier note or a fixed middle pitch." },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Transposes the pitch in semitones from the pitch source (the centre value adds nothing)." },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Detunes the pitch by up to one semitone either way (the centre value adds nothing)." },
    { "timbre", "Timbre", "TIMBRE", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets the width of the pulse and the matching offset of the two sawtooths." },
    { "waveform", "Waveform", "WAVE", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Cross-fades the two-sawtooth sum into a pulse." },
};
constexpr auto zarni_sawsqr_params = metapatch_make_params(METAPATCH_SECTION_OSC, 35, zarni_sawsqr_rows);
constexpr uint8_t zarni_sawsqr_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_fold_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the sound generator of this oscillator slot; None leaves the slot silent." },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the pitch this module follows: the played note, the arpeggiator, a chord note, an earlier note or a fixed middle pitch." },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Transposes the pitch in semitones from the pitch source (the centre value adds nothing)." },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Detunes the pitch by up to one semitone either way (the centre value adds nothing)." },
    { "fold", "Folding strength", "FOLD", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets how hard the wave is folded back on itself, adding bright overtones." },
    { "waveform", "Waveform", "WAVE", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Cross-fades the folded sine into a folded triangle." },
};
constexpr auto zarni_fold_params = metapatch_make_params(METAPATCH_SECTION_OSC, 36, zarni_fold_rows);
constexpr uint8_t zarni_fold_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_sync_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the sound generator of this oscillator slot; None leaves the slot silent." },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the pitch this module follows: the played note, the arpeggiator, a chord note, an earlier note or a fixed middle pitch." },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Transposes the pitch in semitones from the pitch source (the centre value adds nothing)." },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Detunes the pitch by up to one semitone either way (the centre value adds nothing)." },
    { "sync", "Sync frequency", "SYNC", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets the slave oscillator's frequency above the master's, the sweeping hard-sync timbre." },
    { "balance", "Balance", "BALANCE", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Blends in the master oscillator with the synced slave." },
    { "waveform", "Waveform", "WAVE", &metapatch_vt_zarni_sync_waveform, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the wave of both oscillators: pulse (Square) or sawtooth." },
    { "pwm", "Pulse width", "PW", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets the pulse width when the waveform is Square." },
};
constexpr auto zarni_sync_params = metapatch_make_params(METAPATCH_SECTION_OSC, 37, zarni_sync_rows);
constexpr uint8_t zarni_sync_dest[] = { 32, 2, 3, 4, 5, 7 };

constexpr metapatch_param_row_t zarni_x3_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the sound generator of this oscillator slot; None leaves the slot silent." },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the pitch this module follows: the played note, the arpeggiator, a chord note, an earlier note or a fixed middle pitch." },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Transposes the pitch in semitones from the pitch source (the centre value adds nothing)." },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Detunes the pitch by up to one semitone either way (the centre value adds nothing)." },
    { "pitch2", "Pitch 2", "PITCH2", &metapatch_vt_pitch_semitone, 52, 1, METAPATCH_CELL_AUTO,
      "Sets the interval of the second oscillator in semitones from the played pitch." },
    { "pitch3", "Pitch 3", "PITCH3", &metapatch_vt_pitch_semitone, 76, 1, METAPATCH_CELL_AUTO,
      "Sets the interval of the third oscillator in semitones from the played pitch." },
    { "waveform", "Waveform", "WAVE", &metapatch_vt_zarni_x3_waveform, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the wave of all three oscillators." },
};
constexpr auto zarni_x3_params = metapatch_make_params(METAPATCH_SECTION_OSC, 38, zarni_x3_rows);
constexpr uint8_t zarni_x3_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_sawswarm_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the sound generator of this oscillator slot; None leaves the slot silent." },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the pitch this module follows: the played note, the arpeggiator, a chord note, an earlier note or a fixed middle pitch." },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Transposes the pitch in semitones from the pitch source (the centre value adds nothing)." },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Detunes the pitch by up to one semitone either way (the centre value adds nothing)." },
    { "detune", "Detune amount", "DETUNE", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets how far the seven sawtooths spread upward in pitch." },
    { "filter", "High-pass filter", "HIPASS", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets the cutoff of the resonant high-pass filter on the swarm." },
};
constexpr auto zarni_sawswarm_params = metapatch_make_params(METAPATCH_SECTION_OSC, 39, zarni_sawswarm_rows);
constexpr uint8_t zarni_sawswarm_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_sawcomb_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the sound generator of this oscillator slot; None leaves the slot silent." },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the pitch this module follows: the played note, the arpeggiator, a chord note, an earlier note or a fixed middle pitch." },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Transposes the pitch in semitones from the pitch source (the centre value adds nothing)." },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Detunes the pitch by up to one semitone either way (the centre value adds nothing)." },
    { "tuning", "Tuning", "TUNING", &metapatch_vt_pitch_semitone, 64, 1, METAPATCH_CELL_AUTO,
      "Sets the comb filter's pitch in semitones from the played pitch." },
    { "feedback", "Delay feedback", "FEEDBK", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets the comb's feedback, from a hollow to a strongly ringing tone." },
};
constexpr auto zarni_sawcomb_params = metapatch_make_params(METAPATCH_SECTION_OSC, 40, zarni_sawcomb_rows);
constexpr uint8_t zarni_sawcomb_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_buzz_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the sound generator of this oscillator slot; None leaves the slot silent." },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the pitch this module follows: the played note, the arpeggiator, a chord note, an earlier note or a fixed middle pitch." },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Transposes the pitch in semitones from the pitch source (the centre value adds nothing)." },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Detunes the pitch by up to one semitone either way (the centre value adds nothing)." },
    { "waveform", "Waveform", "WAVE", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets how many harmonics the two pulse trains hold, from dull to buzzing." },
    { "detune", "Detune", "DETUNE", &metapatch_vt_pitch_fine, 64, 1, METAPATCH_CELL_AUTO,
      "Detunes the two pulse trains against each other." },
};
constexpr auto zarni_buzz_params = metapatch_make_params(METAPATCH_SECTION_OSC, 41, zarni_buzz_rows);
constexpr uint8_t zarni_buzz_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_vosm_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the sound generator of this oscillator slot; None leaves the slot silent." },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the pitch this module follows: the played note, the arpeggiator, a chord note, an earlier note or a fixed middle pitch." },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Transposes the pitch in semitones from the pitch source (the centre value adds nothing)." },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Detunes the pitch by up to one semitone either way (the centre value adds nothing)." },
    { "formant2", "Second formant", "FORMANT2", &metapatch_vt_bidirectional, 32, 1, METAPATCH_CELL_AUTO,
      "Sets the frequency of the second formant." },
    { "formant3", "Third formant", "FORMANT3", &metapatch_vt_bidirectional, 96, 1, METAPATCH_CELL_AUTO,
      "Sets the frequency of the third formant." },
    { "carrier_shape", "Carrier shape", "CARRIER", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Shapes the carrier's window, changing the buzz of the voice." },
};
constexpr auto zarni_vosm_params = metapatch_make_params(METAPATCH_SECTION_OSC, 42, zarni_vosm_rows);
constexpr uint8_t zarni_vosm_dest[] = { 32, 2, 3, 4, 5, 6 };

constexpr metapatch_param_row_t zarni_vowl_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the sound generator of this oscillator slot; None leaves the slot silent." },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the pitch this module follows: the played note, the arpeggiator, a chord note, an earlier note or a fixed middle pitch." },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Transposes the pitch in semitones from the pitch source (the centre value adds nothing)." },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Detunes the pitch by up to one semitone either way (the centre value adds nothing)." },
    { "vowel", "Vowel", "VOWEL", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sweeps through the eight vowels." },
    { "age", "Age", "AGE", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Shifts the formants from a small, young voice toward an old, deep one." },
    { "consonant", "Consonant", "CONSONNT", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Chooses the consonant spoken at each consonant trigger (0: none)." },
    { "consonant_length", "Consonant length", "CONS.LEN", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Sets how long the consonant lasts before the vowel." },
    { "trigger", "Consonant trigger", "TRIGGER", &metapatch_vt_trigger_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger that speaks the consonant." },
};
constexpr auto zarni_vowl_params = metapatch_make_params(METAPATCH_SECTION_OSC, 43, zarni_vowl_rows);
constexpr uint8_t zarni_vowl_dest[] = { 32, 2, 3, 4, 5, 6, 7 };

constexpr metapatch_param_row_t zarni_vfof_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the sound generator of this oscillator slot; None leaves the slot silent." },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the pitch this module follows: the played note, the arpeggiator, a chord note, an earlier note or a fixed middle pitch." },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Transposes the pitch in semitones from the pitch source (the centre value adds nothing)." },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Detunes the pitch by up to one semitone either way (the centre value adds nothing)." },
    { "vowel", "Vowel", "VOWEL", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sweeps the five formants through the vowels." },
    { "age", "Age", "AGE", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Shifts the formants from a small, young voice toward an old, deep one." },
};
constexpr auto zarni_vfof_params = metapatch_make_params(METAPATCH_SECTION_OSC, 44, zarni_vfof_rows);
constexpr uint8_t zarni_vfof_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_harm_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the sound generator of this oscillator slot; None leaves the slot silent." },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the pitch this module follows: the played note, the arpeggiator, a chord note, an earlier note or a fixed middle pitch." },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Transposes the pitch in semitones from the pitch source (the centre value adds nothing)." },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Detunes the pitch by up to one semitone either way (the centre value adds nothing)." },
    { "frequency", "Central frequency", "FREQ", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Moves the peak of the twelve-harmonic spectrum from the low to the high harmonics." },
    { "bandwidth", "Bandwidth", "BANDWDTH", &metapatch_vt_bidirectional, 64, 1, METAPATCH_CELL_AUTO,
      "Sets how many harmonics around the peak sound: narrow on one side, wide on the other." },
};
constexpr auto zarni_harm_params = metapatch_make_params(METAPATCH_SECTION_OSC, 45, zarni_harm_rows);
constexpr uint8_t zarni_harm_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_fm_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the sound generator of this oscillator slot; None leaves the slot silent." },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the pitch this module follows: the played note, the arpeggiator, a chord note, an earlier note or a fixed middle pitch." },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Transposes the pitch in semitones from the pitch source (the centre value adds nothing)." },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Detunes the pitch by up to one semitone either way (the centre value adds nothing)." },
    { "modulation_index", "Modulation index", "MOD.IDX", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets the depth of the frequency modulation: more index, more overtones." },
    { "harmonicity_ratio", "Harmonicity ratio", "RATIO", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets the modulator's frequency ratio to the carrier, from harmonic to bell-like sidebands." },
    { "topology", "Operator topology", "TOPOLOGY", &metapatch_vt_zarni_fm_topology, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses how the two operators are connected: classic FM, with feedback, or chaotic feedback." },
};
constexpr auto zarni_fm_params = metapatch_make_params(METAPATCH_SECTION_OSC, 46, zarni_fm_rows);
constexpr uint8_t zarni_fm_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t meow_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the sound generator of this oscillator slot; None leaves the slot silent." },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the pitch this module follows: the played note, the arpeggiator, a chord note, an earlier note or a fixed middle pitch." },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Transposes the pitch in semitones from the pitch source (the centre value adds nothing)." },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Detunes the pitch by up to one semitone either way (the centre value adds nothing)." },
    { "index", "Modulation", "MOD", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Sets the ratio of the modulated sawtooth, from 4 to 5 times the played pitch." },
    { "feedback", "Feedback", "FEEDBK", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Sets how much the third sawtooth modulates the frequency of the second one." },
    { "crossfade", "Crossfade", "XFADE", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Cross-fades from the plain sawtooth (left) to the frequency-modulated one (right)." },
};
constexpr auto meow_params = metapatch_make_params(METAPATCH_SECTION_OSC, 47, meow_rows);
constexpr uint8_t meow_dest[] = { 32, 2, 3, 4, 5, 6 };

constexpr metapatch_param_row_t zarni_zpdf_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the sound generator of this oscillator slot; None leaves the slot silent." },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the pitch this module follows: the played note, the arpeggiator, a chord note, an earlier note or a fixed middle pitch." },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Transposes the pitch in semitones from the pitch source (the centre value adds nothing)." },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Detunes the pitch by up to one semitone either way (the centre value adds nothing)." },
    { "cutoff", "Filter cutoff", "CUTOFF", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets the imitated filter's cutoff above the played pitch." },
    { "waveform", "Waveform", "WAVE", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Chooses the wave under the imitated filter." },
    { "mode", "Filter mode", "MODE", &metapatch_vt_zarni_zpdf_mode, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the imitated filter: low-pass, peaking, band-pass or high-pass." },
};
constexpr auto zarni_zpdf_params = metapatch_make_params(METAPATCH_SECTION_OSC, 48, zarni_zpdf_rows);
constexpr uint8_t zarni_zpdf_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_wtbl_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the sound generator of this oscillator slot; None leaves the slot silent." },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the pitch this module follows: the played note, the arpeggiator, a chord note, an earlier note or a fixed middle pitch." },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Transposes the pitch in semitones from the pitch source (the centre value adds nothing)." },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Detunes the pitch by up to one semitone either way (the centre value adds nothing)." },
    { "sweep", "Sweep", "SWEEP", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sweeps through the waves of the chosen wavetable." },
    { "wavetable", "Wavetable", "WAVETBL", &metapatch_vt_zarni_wtbl_wavetable, 0, 1, METAPATCH_CELL_AUTO,
      "Chooses one of the twenty built-in wavetables." },
};
constexpr auto zarni_wtbl_params = metapatch_make_params(METAPATCH_SECTION_OSC, 49, zarni_wtbl_rows);
constexpr uint8_t zarni_wtbl_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_wmap_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the sound generator of this oscillator slot; None leaves the slot silent." },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the pitch this module follows: the played note, the arpeggiator, a chord note, an earlier note or a fixed middle pitch." },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Transposes the pitch in semitones from the pitch source (the centre value adds nothing)." },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Detunes the pitch by up to one semitone either way (the centre value adds nothing)." },
    { "xpos", "X scanning", "X.POS", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Scans the wave grid across (the X position)." },
    { "ypos", "Y scanning", "Y.POS", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Scans the wave grid down (the Y position)." },
};
constexpr auto zarni_wmap_params = metapatch_make_params(METAPATCH_SECTION_OSC, 50, zarni_wmap_rows);
constexpr uint8_t zarni_wmap_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_wlin_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the sound generator of this oscillator slot; None leaves the slot silent." },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the pitch this module follows: the played note, the arpeggiator, a chord note, an earlier note or a fixed middle pitch." },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Transposes the pitch in semitones from the pitch source (the centre value adds nothing)." },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Detunes the pitch by up to one semitone either way (the centre value adds nothing)." },
    { "wavetable", "Wavetable", "WAVETBL", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Moves along the line of 64 waves." },
    { "lerp", "Interpolation", "LERP", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Chooses how the waves are blended, from stepped to smooth interpolation." },
};
constexpr auto zarni_wlin_params = metapatch_make_params(METAPATCH_SECTION_OSC, 51, zarni_wlin_rows);
constexpr uint8_t zarni_wlin_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t zarni_wtx4_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the sound generator of this oscillator slot; None leaves the slot silent." },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the pitch this module follows: the played note, the arpeggiator, a chord note, an earlier note or a fixed middle pitch." },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Transposes the pitch in semitones from the pitch source (the centre value adds nothing)." },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Detunes the pitch by up to one semitone either way (the centre value adds nothing)." },
    { "morph", "Morph", "MORPH", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Morphs all four voices along the line of waves." },
    { "chord", "Detune/chord", "CHORD", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Spreads the four voices apart, first as a detuned unison and then as chords." },
};
constexpr auto zarni_wtx4_params = metapatch_make_params(METAPATCH_SECTION_OSC, 52, zarni_wtx4_rows);
constexpr uint8_t zarni_wtx4_dest[] = { 32, 2, 3, 4, 5 };

constexpr metapatch_param_row_t replicant_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_osc_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the sound generator of this oscillator slot; None leaves the slot silent." },
    { "pitch_source", "Pitch source", "PITCH", &metapatch_vt_pitch_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the pitch this module follows: the played note, the arpeggiator, a chord note, an earlier note or a fixed middle pitch." },
    { "semitone", "Pitch (semitones)", "SEMI", &metapatch_vt_pitch_semitone, 64, 0, METAPATCH_CELL_AUTO,
      "Transposes the pitch in semitones from the pitch source (the centre value adds nothing)." },
    { "fine", "Pitch (fine)", "FINE", &metapatch_vt_pitch_fine, 64, 0, METAPATCH_CELL_AUTO,
      "Detunes the pitch by up to one semitone either way (the centre value adds nothing)." },
};
constexpr auto replicant_params = metapatch_make_params(METAPATCH_SECTION_OSC, 53, replicant_rows);
constexpr uint8_t replicant_dest[] = { 32, 2, 3 };

} // namespace

constinit const metapatch_module_type_t metapatch_osc_types[54] = {
    metapatch_make_type(METAPATCH_SECTION_OSC, 0, metapatch_osc_type_codes[0], "none", "None", "None", "", 0.0f, nullptr, none_params,
                        {}),
    metapatch_make_type(METAPATCH_SECTION_OSC, 1, metapatch_osc_type_codes[1], "bow", "Bow", "Bow", "Bowing noise generator", 3.0f, nullptr, bow_params,
                        bow_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 2, metapatch_osc_type_codes[2], "wind", "Wind", "Wind", "Wind noise generator", 5.34f, nullptr, wind_params,
                        wind_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 3, metapatch_osc_type_codes[3], "strike", "Strike", "Strike", "Percussive noise generator", 4.67f, nullptr, strike_params,
                        strike_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 4, metapatch_osc_type_codes[4], "noise", "White noise", "Noise", "A simple white noise generator.", 1.34f, nullptr, noise_params,
                        noise_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 5, metapatch_osc_type_codes[5], "zarni_nois", "Zarni NOIS", "NOIS", "Filtered noise", 3.67f, nullptr, zarni_nois_params,
                        zarni_nois_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 6, metapatch_osc_type_codes[6], "zarni_twnq", "Zarni TWNQ", "TWNQ", "Resonant noise", 4.67f, nullptr, zarni_twnq_params,
                        zarni_twnq_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 7, metapatch_osc_type_codes[7], "zarni_clkn", "Zarni CLKN", "CLKN", "Random sample generator", 2.34f, nullptr, zarni_clkn_params,
                        zarni_clkn_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 8, metapatch_osc_type_codes[8], "zarni_clou", "Zarni CLOU", "CLOU", "Granular cloud generator", 13.34f, nullptr, zarni_clou_params,
                        zarni_clou_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 9, metapatch_osc_type_codes[9], "zarni_prtc", "Zarni PRTC", "PRTC", "Particle system simulator", 5.34f, nullptr, zarni_prtc_params,
                        zarni_prtc_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 10, metapatch_osc_type_codes[10], "zarni_qpsk", "Zarni QPSK", "QPSK", "Telecommunication data generator", 3.0f, nullptr, zarni_qpsk_params,
                        zarni_qpsk_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 11, metapatch_osc_type_codes[11], "zarni_toy", "Zarni TOY*", "TOY*", "Circuit-bent toy", 3.67f, nullptr, zarni_toy_params,
                        zarni_toy_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 12, metapatch_osc_type_codes[12], "modal_resonator", "Modal resonator", "Modal", "Vibrating structure simulator", 0.0f, metapatch_cost_osc_modal_resonator, modal_resonator_params,
                        modal_resonator_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 13, metapatch_osc_type_codes[13], "string_resonator", "String resonator", "String", "Vibrating string simulator", 0.0f, metapatch_cost_osc_string_resonator, string_resonator_params,
                        string_resonator_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 14, metapatch_osc_type_codes[14], "ventalo", "Ventalo", "Ventalo", "Complex reed-based physical models", 50.0f, nullptr, ventalo_params,
                        ventalo_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 15, metapatch_osc_type_codes[15], "brass", "Brass", "Brass", "Brass physical model", 49.0f, nullptr, brass_params,
                        brass_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 16, metapatch_osc_type_codes[16], "zarni_pluk", "Zarni PLUK", "PLUK", "Simple plucked string", 12.5f, nullptr, zarni_pluk_params,
                        zarni_pluk_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 17, metapatch_osc_type_codes[17], "zarni_bowd", "Zarni BOWD", "BOWD", "Simple bowed string", 5.67f, nullptr, zarni_bowd_params,
                        zarni_bowd_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 18, metapatch_osc_type_codes[18], "zarni_blow", "Zarni BLOW", "BLOW", "Simple single-reed wind", 4.67f, nullptr, zarni_blow_params,
                        zarni_blow_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 19, metapatch_osc_type_codes[19], "zarni_flut", "Zarni FLUT", "FLUT", "Simple flute", 5.34f, nullptr, zarni_flut_params,
                        zarni_flut_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 20, metapatch_osc_type_codes[20], "tonewheel_organ", "Drawbar organ", "ORGAN", "Classic drawbar organ sound", 21.0f, nullptr, tonewheel_organ_params,
                        tonewheel_organ_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 21, metapatch_osc_type_codes[21], "melodica", "Free Reed", "FreeRd", "Free-reed aerophone model", 0.0f, metapatch_cost_osc_melodica, melodica_params,
                        melodica_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 22, metapatch_osc_type_codes[22], "zarni_bell", "Zarni BELL", "BELL", "Additive bell sound synthesizer", 12.34f, nullptr, zarni_bell_params,
                        zarni_bell_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 23, metapatch_osc_type_codes[23], "zarni_drum", "Zarni DRUM", "DRUM", "Additive metal drum synthesizer", 12.0f, nullptr, zarni_drum_params,
                        zarni_drum_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 24, metapatch_osc_type_codes[24], "zarni_kick", "Zarni KICK", "KICK", "Drum-machine kick drum: a pitched resonant body struck by a pulse", 6.34f, nullptr, zarni_kick_params,
                        zarni_kick_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 25, metapatch_osc_type_codes[25], "zarni_cymb", "Zarni CYMB", "CYMB", "Drum-machine cymbal: square waves and clocked noise", 7.0f, nullptr, zarni_cymb_params,
                        zarni_cymb_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 26, metapatch_osc_type_codes[26], "zarni_snar", "Zarni SNAR", "SNAR", "Drum-machine snare drum: two tuned bodies and a noise band", 10.34f, nullptr, zarni_snar_params,
                        zarni_snar_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 27, metapatch_osc_type_codes[27], "sine", "Sine wave", "Sine", "Pure tone without any harmonics", 2.67f, nullptr, sine_params,
                        sine_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 28, metapatch_osc_type_codes[28], "triangle", "Triangle wave", "Tri", "Soft tone with some odd harmonics", 3.0f, nullptr, triangle_params,
                        triangle_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 29, metapatch_osc_type_codes[29], "square", "Square wave", "Square", "Harsh, rich tone with many odd harmonics", 3.0f, nullptr, square_params,
                        square_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 30, metapatch_osc_type_codes[30], "sawtooth", "Sawtooth wave", "Saw", "Very rich tone with many harmonics", 2.34f, nullptr, sawtooth_params,
                        sawtooth_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 31, metapatch_osc_type_codes[31], "va", "Virtual analog", "VA", "A virtual analog oscillator with smooth waveform transition", 6.66667f, nullptr, va_params,
                        va_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 32, metapatch_osc_type_codes[32], "zarni_sub", "Zarni SUB", "SUB", "Waveform with sub-oscillator", 4.0f, nullptr, zarni_sub_params,
                        zarni_sub_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 33, metapatch_osc_type_codes[33], "zarni_csaw", "Zarni CSAW", "CSAW", "CS-80 style sawtooth with variable notch", 3.3f, nullptr, zarni_csaw_params,
                        zarni_csaw_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 34, metapatch_osc_type_codes[34], "zarni_morph", "Zarni MORPH", "MORPH", "Variable waveform that morphs through triangle, sawtooth, square and pulse", 7.0f, nullptr, zarni_morph_params,
                        zarni_morph_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 35, metapatch_osc_type_codes[35], "zarni_sawsqr", "Zarni SAWSQR", "SAWSQR", "Blends sawtooth and square wave", 4.34f, nullptr, zarni_sawsqr_params,
                        zarni_sawsqr_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 36, metapatch_osc_type_codes[36], "zarni_fold", "Zarni FOLD", "FOLD", "Folded sine/triangle", 6.34f, nullptr, zarni_fold_params,
                        zarni_fold_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 37, metapatch_osc_type_codes[37], "zarni_sync", "Zarni SYNC", "SYNC", "Dual hard-synced waveforms", 6.67f, nullptr, zarni_sync_params,
                        zarni_sync_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 38, metapatch_osc_type_codes[38], "zarni_x3", "Zarni X3", "X3", "Triple oscillator", 0.0f, metapatch_cost_osc_zarni_x3, zarni_x3_params,
                        zarni_x3_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 39, metapatch_osc_type_codes[39], "zarni_sawswarm", "Zarni SAWSWARM", "SAWSWARM", "Seven detuned sawtooths", 7.34f, nullptr, zarni_sawswarm_params,
                        zarni_sawswarm_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 40, metapatch_osc_type_codes[40], "zarni_sawcomb", "Zarni SAWCOMB", "SAWCOMB", "Sawtooth and tuned comb filter", 4.0f, nullptr, zarni_sawcomb_params,
                        zarni_sawcomb_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 41, metapatch_osc_type_codes[41], "zarni_buzz", "Zarni BUZZ", "BUZZ", "One to many sine waves", 4.0f, nullptr, zarni_buzz_params,
                        zarni_buzz_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 42, metapatch_osc_type_codes[42], "zarni_vosm", "Zarni VOSM", "VOSM", "Voice simulator", 3.67f, nullptr, zarni_vosm_params,
                        zarni_vosm_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 43, metapatch_osc_type_codes[43], "zarni_vowl", "Zarni VOWL", "VOWL", "Early speech synthesizer", 4.34f, nullptr, zarni_vowl_params,
                        zarni_vowl_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 44, metapatch_osc_type_codes[44], "zarni_vfof", "Zarni VFOF", "VFOF", "FoF vowel simulator", 8.67f, nullptr, zarni_vfof_params,
                        zarni_vfof_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 45, metapatch_osc_type_codes[45], "zarni_harm", "Zarni HARM", "HARM", "Additive synthesizer", 14.0f, nullptr, zarni_harm_params,
                        zarni_harm_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 46, metapatch_osc_type_codes[46], "zarni_fm", "Zarni FM", "FM", "Two-operator Sine FM synthesizer", 3.0f, nullptr, zarni_fm_params,
                        zarni_fm_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 47, metapatch_osc_type_codes[47], "meow", "Saw FM", "SawFM", "Two-operator Saw FM synthesiser", 5.0f, nullptr, meow_params,
                        meow_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 48, metapatch_osc_type_codes[48], "zarni_zpdf", "Zarni ZPDF", "ZPDF", "CZ-style phase-distorted waveform", 5.34f, nullptr, zarni_zpdf_params,
                        zarni_zpdf_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 49, metapatch_osc_type_codes[49], "zarni_wtbl", "Zarni WTBL", "WTBL", "Wavetable synthesizer", 3.67f, nullptr, zarni_wtbl_params,
                        zarni_wtbl_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 50, metapatch_osc_type_codes[50], "zarni_wmap", "Zarni WMAP", "WMAP", "2D wavetable synthesizer", 4.34f, nullptr, zarni_wmap_params,
                        zarni_wmap_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 51, metapatch_osc_type_codes[51], "zarni_wlin", "Zarni WLIN", "WLIN", "Interpolated wavetable synthesizer", 4.67f, nullptr, zarni_wlin_params,
                        zarni_wlin_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 52, metapatch_osc_type_codes[52], "zarni_wtx4", "Zarni WTx4", "WTx4", "Four-voice wavetable synthesizer", 7.67f, nullptr, zarni_wtx4_params,
                        zarni_wtx4_dest, expression),
    metapatch_make_type(METAPATCH_SECTION_OSC, 53, metapatch_osc_type_codes[53], "replicant", "Replicant", "Replica", "A copy of the previous oscillator", 0.0f, nullptr, replicant_params,
                        replicant_dest, expression),
};
