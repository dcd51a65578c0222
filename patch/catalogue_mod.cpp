// The modulator module types: one record per entry of the `mod_type` list, with every parameter row.
// Only the LFOs and envelopes (types 1 to 6) carry the modulator flag.
//
// Display cells: the type selector sits in cell 0 and parameter k in cell k, four to a row.
// Parameter help texts are still empty.
#include "patch/catalogue.h"

namespace {

constexpr metapatch_param_row_t none_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_mod_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the modulator of this slot; its output is the value source MOD with this slot's number." },
};
constexpr auto none_params = metapatch_make_params(METAPATCH_SECTION_MOD, 0, none_rows);

constexpr metapatch_param_row_t lfo_simple_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_mod_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the modulator of this slot; its output is the value source MOD with this slot's number." },
    { "rate", "Rate", "RATE", &metapatch_vt_lfo_rate, 19, 1, METAPATCH_CELL_AUTO,
      "Sets the speed of the LFO." },
};
constexpr auto lfo_simple_params = metapatch_make_params(METAPATCH_SECTION_MOD, 1, lfo_simple_rows);
constexpr uint8_t lfo_simple_dest[] = { 1 };

constexpr metapatch_param_row_t lfo_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_mod_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the modulator of this slot; its output is the value source MOD with this slot's number." },
    { "rate", "Rate", "RATE", &metapatch_vt_lfo_rate, 19, 1, METAPATCH_CELL_AUTO,
      "Sets the speed of the LFO." },
    { "trigger", "Trigger", "TRIGGER", &metapatch_vt_trigger_source, 2, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger that restarts the LFO at its reset phase (Legato: each new phrase)." },
    { "shape", "Shape", "SHAPE", &metapatch_vt_lfo_shape, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the LFO's wave shape." },
    { "variation", "Shape variation", "SHP.VAR", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Varies the chosen shape (for example its symmetry or smoothness)." },
    { "fade", "Fade", "FADE", &metapatch_vt_lfo_fade, 64, 0, METAPATCH_CELL_AUTO,
      "Sets a fade of the LFO's depth after each restart, in or out depending on the side of centre (centre: none)." },
    { "phase", "Phase on reset", "PHASE", &metapatch_vt_default, 0, 0, METAPATCH_CELL_AUTO,
      "Sets the point of the cycle the LFO restarts from on its trigger." },
    { "trig_out", "Trigger output (reset)", "TRIG.OUT", &metapatch_vt_trigger_output, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger channel fired each time the LFO restarts its cycle." },
};
constexpr auto lfo_params = metapatch_make_params(METAPATCH_SECTION_MOD, 2, lfo_rows);
constexpr uint8_t lfo_dest[] = { 1, 4, 5, 6 };

constexpr metapatch_param_row_t slow_lfo_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_mod_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the modulator of this slot; its output is the value source MOD with this slot's number." },
    { "period", "Period", "PERIOD", &metapatch_vt_slow_lfo_period, 64, 1, METAPATCH_CELL_AUTO,
      "Sets the length of one LFO cycle, up to many minutes." },
    { "trigger", "Trigger", "TRIGGER", &metapatch_vt_trigger_source, 2, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger that restarts the LFO at its reset phase (Legato: each new phrase)." },
    { "shape", "Shape", "SHAPE", &metapatch_vt_lfo_shape, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the LFO's wave shape." },
    { "variation", "Shape variation", "SHP.VAR", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Varies the chosen shape (for example its symmetry or smoothness)." },
    { "phase", "Phase on reset", "PHASE", &metapatch_vt_default, 0, 0, METAPATCH_CELL_AUTO,
      "Sets the point of the cycle the LFO restarts from on its trigger." },
    { "trig_out", "Trigger output (reset)", "TRIG.OUT", &metapatch_vt_trigger_output, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger channel fired each time the LFO restarts its cycle." },
};
constexpr auto slow_lfo_params = metapatch_make_params(METAPATCH_SECTION_MOD, 3, slow_lfo_rows);
constexpr uint8_t slow_lfo_dest[] = { 1, 4, 5 };

constexpr metapatch_param_row_t lfo_sync_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_mod_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the modulator of this slot; its output is the value source MOD with this slot's number." },
    { "period", "Period", "PERIOD", &metapatch_vt_time_sync, 6, 1, METAPATCH_CELL_AUTO,
      "Sets the length of one LFO cycle as a division of the tempo." },
    { "trigger", "Trigger", "TRIGGER", &metapatch_vt_trigger_source, 2, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger that restarts the LFO at its reset phase (Legato: each new phrase)." },
    { "shape", "Shape", "SHAPE", &metapatch_vt_lfo_shape, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the LFO's wave shape." },
    { "variation", "Shape variation", "SHP.VAR", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Varies the chosen shape (for example its symmetry or smoothness)." },
    { "phase", "Phase on reset", "PHASE", &metapatch_vt_default, 0, 0, METAPATCH_CELL_AUTO,
      "Sets the point of the cycle the LFO restarts from on its trigger." },
    { "trig_out", "Trigger output (reset)", "TRIG.OUT", &metapatch_vt_trigger_output, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger channel fired each time the LFO restarts its cycle." },
};
constexpr auto lfo_sync_params = metapatch_make_params(METAPATCH_SECTION_MOD, 4, lfo_sync_rows);
constexpr uint8_t lfo_sync_dest[] = { 4, 5 };

constexpr metapatch_param_row_t env_simple_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_mod_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the modulator of this slot; its output is the value source MOD with this slot's number." },
    { "attack", "Attack time", "ATTACK", &metapatch_vt_envelope_time, 0, 1, METAPATCH_CELL_AUTO,
      "Sets how long the envelope takes to rise after a note starts." },
    { "decay", "Decay time", "DECAY", &metapatch_vt_envelope_time, 0, 1, METAPATCH_CELL_AUTO,
      "Sets how long the envelope takes to fall to the sustain level." },
    { "sustain", "Sustain level", "SUSTAIN", &metapatch_vt_default, 127, 1, METAPATCH_CELL_AUTO,
      "Sets the level held while the note is held." },
    { "release", "Release time", "RELEASE", &metapatch_vt_envelope_time, 0, 1, METAPATCH_CELL_AUTO,
      "Sets how long the envelope takes to fall to zero after the note is released." },
};
constexpr auto env_simple_params = metapatch_make_params(METAPATCH_SECTION_MOD, 5, env_simple_rows);
constexpr uint8_t env_simple_dest[] = { 1, 2, 3, 4 };

constexpr metapatch_param_row_t env_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_mod_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the modulator of this slot; its output is the value source MOD with this slot's number." },
    { "gate", "Gate", "GATE", &metapatch_vt_gate_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the gate that opens and closes the envelope." },
    { "retrig", "Retrigger", "RETRIG", &metapatch_vt_trigger_source, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses a trigger that restarts the envelope while its gate is open." },
    { "shape", "Shape", "SHAPE", &metapatch_vt_envelope_shape, 64, 1, METAPATCH_CELL_AUTO,
      "Bends the segments from exponential through linear to logarithmic." },
    { "attack", "Attack time", "ATTACK", &metapatch_vt_envelope_time, 0, 1, METAPATCH_CELL_AUTO,
      "Sets how long the envelope takes to rise to its peak." },
    { "decay", "Decay time", "DECAY", &metapatch_vt_envelope_time, 0, 1, METAPATCH_CELL_AUTO,
      "Sets how long the envelope takes to fall to the sustain level." },
    { "sustain", "Sustain level", "SUSTAIN", &metapatch_vt_default, 127, 1, METAPATCH_CELL_AUTO,
      "Sets the level held while the gate stays open." },
    { "release", "Release time", "RELEASE", &metapatch_vt_envelope_time, 0, 1, METAPATCH_CELL_AUTO,
      "Sets how long the envelope takes to fall to zero after the gate closes." },
    { "delay", "Delay time", "DELAY", &metapatch_vt_envelope_time, 0, 0, METAPATCH_CELL_AUTO,
      "Sets a wait before the attack starts." },
    { "hold", "Hold time", "HOLD", &metapatch_vt_envelope_time, 0, 0, METAPATCH_CELL_AUTO,
      "Sets how long the envelope stays at its peak before the decay." },
    { "hard_reset", "Hard reset", "HARD.RST", &metapatch_vt_boolean, 1, 0, METAPATCH_CELL_AUTO,
      "When on, a restart begins from zero; when off, it rises from the current level." },
    { "trig_out", "Trigger output (sustain)", "TRIG.OUT", &metapatch_vt_trigger_output, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger channel fired when the envelope reaches its sustain stage." },
};
constexpr auto env_params = metapatch_make_params(METAPATCH_SECTION_MOD, 6, env_rows);
constexpr uint8_t env_dest[] = { 3, 4, 5, 6, 7, 8, 9 };

constexpr metapatch_param_row_t stepsequencer_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_mod_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the modulator of this slot; its output is the value source MOD with this slot's number." },
    { "steps", "Step count", "STEPS", &metapatch_vt_sequencer_steps, 4, 0, METAPATCH_CELL_AUTO,
      "Sets how many steps the sequence plays before it starts again." },
    { "trigger", "Step trigger", "TRIGGER", &metapatch_vt_trigger_source, 17, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger that advances the sequence by one step." },
    { "reset_trigger", "Reset trigger", "RESET", &metapatch_vt_trigger_source, 2, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger that sends the sequence back to step 1." },
    { "step1", "Step 1", "STEP1", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Sets the output value of step 1." },
    { "step2", "Step 2", "STEP2", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Sets the output value of step 2." },
    { "step3", "Step 3", "STEP3", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Sets the output value of step 3." },
    { "step4", "Step 4", "STEP4", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Sets the output value of step 4." },
    { "step5", "Step 5", "STEP5", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Sets the output value of step 5." },
    { "step6", "Step 6", "STEP6", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Sets the output value of step 6." },
    { "step7", "Step 7", "STEP7", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Sets the output value of step 7." },
    { "step8", "Step 8", "STEP8", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Sets the output value of step 8." },
    { "step9", "Step 9", "STEP9", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Sets the output value of step 9." },
    { "step10", "Step 10", "STEP10", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Sets the output value of step 10." },
    { "step11", "Step 11", "STEP11", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Sets the output value of step 11." },
    { "step12", "Step 12", "STEP12", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Sets the output value of step 12." },
    { "step13", "Step 13", "STEP13", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Sets the output value of step 13." },
    { "step14", "Step 14", "STEP14", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Sets the output value of step 14." },
    { "step15", "Step 15", "STEP15", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Sets the output value of step 15." },
    { "step16", "Step 16", "STEP16", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Sets the output value of step 16." },
};
constexpr auto stepsequencer_params = metapatch_make_params(METAPATCH_SECTION_MOD, 7, stepsequencer_rows);
constexpr uint8_t stepsequencer_dest[] = { 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19 };

constexpr metapatch_param_row_t euclidean_sequencer_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_mod_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the modulator of this slot; its output is the value source MOD with this slot's number." },
    { "beats", "Beats", "BEATS", &metapatch_vt_euclidean_sequencer_proportion, 80, 0, METAPATCH_CELL_AUTO,
      "Sets how many of the steps are beats, spread as evenly as possible." },
    { "steps", "Steps", "STEPS", &metapatch_vt_euclidean_sequencer_steps, 13, 0, METAPATCH_CELL_AUTO,
      "Sets the length of the rhythm in steps." },
    { "trigger", "Trigger", "TRIGGER", &metapatch_vt_trigger_source, 16, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger that advances the rhythm by one step." },
    { "rotation", "Rotation", "ROTATION", &metapatch_vt_euclidean_sequencer_proportion, 0, 0, METAPATCH_CELL_AUTO,
      "Rotates the rhythm so it starts on a later step." },
    { "reset_trigger", "Reset trigger", "RESET", &metapatch_vt_trigger_source, 2, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger that sends the rhythm back to its first step." },
    { "trig_out", "Trigger output", "TRIG.OUT", &metapatch_vt_trigger_output, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger channel fired on every beat." },
};
constexpr auto euclidean_sequencer_params = metapatch_make_params(METAPATCH_SECTION_MOD, 8, euclidean_sequencer_rows);
constexpr uint8_t euclidean_sequencer_dest[] = { 1, 2, 4 };

constexpr metapatch_param_row_t hexadecimal_sequencer_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_mod_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the modulator of this slot; its output is the value source MOD with this slot's number." },
    { "part1", "Digit 0", "DIGIT0", &metapatch_vt_hexadecimal_sequencer_digit, 80, 0, METAPATCH_CELL_AUTO,
      "Sets hexadecimal digit 0: its four bits are four steps, a set bit a beat." },
    { "part2", "Digit 1", "DIGIT1", &metapatch_vt_hexadecimal_sequencer_digit, 0, 0, METAPATCH_CELL_AUTO,
      "Sets hexadecimal digit 1: its four bits are four steps, a set bit a beat." },
    { "trigger", "Trigger", "TRIGGER", &metapatch_vt_trigger_source, 16, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger that advances the rhythm by one step." },
    { "part3", "Digit 2", "DIGIT2", &metapatch_vt_hexadecimal_sequencer_digit, 0, 0, METAPATCH_CELL_AUTO,
      "Sets hexadecimal digit 2: its four bits are four steps, a set bit a beat." },
    { "part4", "Digit 3", "DIGIT3", &metapatch_vt_hexadecimal_sequencer_digit, 0, 0, METAPATCH_CELL_AUTO,
      "Sets hexadecimal digit 3: its four bits are four steps, a set bit a beat." },
    { "reset_trigger", "Reset trigger", "RESET", &metapatch_vt_trigger_source, 2, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger that sends the rhythm back to its first step." },
    { "trig_out", "Trigger output", "TRIG.OUT", &metapatch_vt_trigger_output, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger channel fired on every beat." },
    { "part5", "Digit 4", "DIGIT4", &metapatch_vt_hexadecimal_sequencer_digit, 0, 0, METAPATCH_CELL_AUTO,
      "Sets hexadecimal digit 4: its four bits are four steps, a set bit a beat." },
    { "part6", "Digit 5", "DIGIT5", &metapatch_vt_hexadecimal_sequencer_digit, 0, 0, METAPATCH_CELL_AUTO,
      "Sets hexadecimal digit 5: its four bits are four steps, a set bit a beat." },
    { "part7", "Digit 6", "DIGIT6", &metapatch_vt_hexadecimal_sequencer_digit, 0, 0, METAPATCH_CELL_AUTO,
      "Sets hexadecimal digit 6: its four bits are four steps, a set bit a beat." },
    { "part8", "Digit 7", "DIGIT7", &metapatch_vt_hexadecimal_sequencer_digit, 0, 0, METAPATCH_CELL_AUTO,
      "Sets hexadecimal digit 7: its four bits are four steps, a set bit a beat." },
};
constexpr auto hexadecimal_sequencer_params = metapatch_make_params(METAPATCH_SECTION_MOD, 9, hexadecimal_sequencer_rows);
constexpr uint8_t hexadecimal_sequencer_dest[] = { 1, 2, 4, 5, 8, 9, 10, 11 };

constexpr metapatch_param_row_t envelope_follower_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_mod_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the modulator of this slot; its output is the value source MOD with this slot's number." },
    { "input", "Input", "INPUT", &metapatch_vt_audio_source, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the audio the follower listens to: the audio input (left or right) or a bus after its effects." },
    { "rise_time", "Rise time", "RISE", &metapatch_vt_glide_time, 0, 1, METAPATCH_CELL_AUTO,
      "Sets how fast the output follows a rising value." },
    { "fall_time", "Fall time", "FALL", &metapatch_vt_glide_time, 95, 1, METAPATCH_CELL_AUTO,
      "Sets how fast the output follows a falling value." },
    { "noise_floor", "Noise floor", "FLOOR", &metapatch_vt_default, 6, 0, METAPATCH_CELL_AUTO,
      "Sets the level below which the input counts as silence." },
    { "gain", "Gain", "GAIN", &metapatch_vt_gain, 32, 1, METAPATCH_CELL_AUTO,
      "Amplifies the audio before it is measured." },
};
constexpr auto envelope_follower_params = metapatch_make_params(METAPATCH_SECTION_MOD, 10, envelope_follower_rows);
constexpr uint8_t envelope_follower_dest[] = { 2, 3, 4, 5 };

constexpr metapatch_param_row_t timbre_follower_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_mod_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the modulator of this slot; its output is the value source MOD with this slot's number." },
    { "input", "Input", "INPUT", &metapatch_vt_audio_source, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the audio the follower listens to: the audio input (left or right) or a bus after its effects." },
    { "rise_time", "Rise time", "RISE", &metapatch_vt_glide_time, 0, 1, METAPATCH_CELL_AUTO,
      "Sets how fast the output follows a rising value." },
    { "fall_time", "Fall time", "FALL", &metapatch_vt_glide_time, 95, 1, METAPATCH_CELL_AUTO,
      "Sets how fast the output follows a falling value." },
    { "noise_floor", "Noise floor", "FLOOR", &metapatch_vt_default, 6, 0, METAPATCH_CELL_AUTO,
      "Sets the level below which the input counts as silence." },
    { "gain", "Gain", "GAIN", &metapatch_vt_gain, 32, 1, METAPATCH_CELL_AUTO,
      "Amplifies the audio before it is measured." },
    { "sensitivity", "Sensitivity", "SENS", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Sets how strongly brightness moves the output." },
};
constexpr auto timbre_follower_params = metapatch_make_params(METAPATCH_SECTION_MOD, 11, timbre_follower_rows);
constexpr uint8_t timbre_follower_dest[] = { 2, 3, 4, 5, 6 };

constexpr metapatch_param_row_t drum_trigger_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_mod_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the modulator of this slot; its output is the value source MOD with this slot's number." },
    { "input", "Input", "INPUT", &metapatch_vt_audio_source, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the audio the follower listens to: the audio input (left or right) or a bus after its effects." },
    { "attack", "Attack time", "ATTACK", &metapatch_vt_noise_gate_attack_time, 0, 1, METAPATCH_CELL_AUTO,
      "Sets how fast the output rises on an onset." },
    { "release", "Release time", "RELEASE", &metapatch_vt_noise_gate_release_time, 95, 1, METAPATCH_CELL_AUTO,
      "Sets how fast the output falls after an onset." },
    { "threshold", "Threshold", "THRESH", &metapatch_vt_default, 6, 0, METAPATCH_CELL_AUTO,
      "Sets how loud an onset must be to fire." },
    { "gain", "Gain", "GAIN", &metapatch_vt_gain, 32, 1, METAPATCH_CELL_AUTO,
      "Amplifies the audio before it is measured." },
    { "trigger_out", "Trigger output", "TRIG.OUT", &metapatch_vt_trigger_output, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger channel fired on every detected onset." },
};
constexpr auto drum_trigger_params = metapatch_make_params(METAPATCH_SECTION_MOD, 12, drum_trigger_rows);
constexpr uint8_t drum_trigger_dest[] = { 2, 3, 4, 5 };

constexpr metapatch_param_row_t xform_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_mod_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the modulator of this slot; its output is the value source MOD with this slot's number." },
    { "input", "Input", "INPUT", &metapatch_vt_value_source, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the value source this modulator reads." },
    { "min", "Minimum", "MIN", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Sets the output at the lowest input." },
    { "max", "Maximum", "MAX", &metapatch_vt_default, 127, 1, METAPATCH_CELL_AUTO,
      "Sets the output at the highest input." },
    { "curve", "Curve", "CURVE", &metapatch_vt_curve_amount, 64, 1, METAPATCH_CELL_AUTO,
      "Bends the transfer curve (centre: straight)." },
    { "curve_type", "Curve type", "CRV.TYPE", &metapatch_vt_curve_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses a log/exp bend or an S-shaped sigmoid." },
    { "rise_time", "Rise time", "RISE", &metapatch_vt_glide_time, 0, 0, METAPATCH_CELL_AUTO,
      "Slows down rising changes of the output." },
    { "fall_time", "Fall time", "FALL", &metapatch_vt_glide_time, 0, 0, METAPATCH_CELL_AUTO,
      "Slows down falling changes of the output." },
};
constexpr auto xform_params = metapatch_make_params(METAPATCH_SECTION_MOD, 13, xform_rows);
constexpr uint8_t xform_dest[] = { 2, 3, 4, 6, 7 };

constexpr metapatch_param_row_t curve_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_mod_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the modulator of this slot; its output is the value source MOD with this slot's number." },
    { "input", "Input", "INPUT", &metapatch_vt_value_source, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the value source this modulator reads." },
    { "shape", "Shape", "SHAPE", &metapatch_vt_curve_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses a log/exp bend or an S-shaped sigmoid." },
    { "amount", "Amount", "AMOUNT", &metapatch_vt_curve_amount, 64, 1, METAPATCH_CELL_AUTO,
      "Sets how strongly the curve bends the input (centre: straight)." },
};
constexpr auto curve_params = metapatch_make_params(METAPATCH_SECTION_MOD, 14, curve_rows);
constexpr uint8_t curve_dest[] = { 3 };

constexpr metapatch_param_row_t quantize_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_mod_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the modulator of this slot; its output is the value source MOD with this slot's number." },
    { "input", "Input", "INPUT", &metapatch_vt_value_source, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the value source this modulator reads." },
    { "steps", "Steps", "STEPS", &metapatch_vt_counter_steps, 0, 0, METAPATCH_CELL_AUTO,
      "Sets how many levels the input is rounded to." },
};
constexpr auto quantize_params = metapatch_make_params(METAPATCH_SECTION_MOD, 15, quantize_rows);
constexpr uint8_t quantize_dest[] = { 2 };

constexpr metapatch_param_row_t polarize_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_mod_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the modulator of this slot; its output is the value source MOD with this slot's number." },
    { "input", "Input", "INPUT", &metapatch_vt_value_source, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the value source this modulator reads." },
    { "polarity_change", "Polarity change", "POLARITY", &metapatch_vt_polarity_change, 0, 0, METAPATCH_CELL_AUTO,
      "Turns a 0..1 value into -1..1, or a -1..1 value into 0..1." },
};
constexpr auto polarize_params = metapatch_make_params(METAPATCH_SECTION_MOD, 16, polarize_rows);

constexpr metapatch_param_row_t smooth_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_mod_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the modulator of this slot; its output is the value source MOD with this slot's number." },
    { "input", "Input", "INPUT", &metapatch_vt_value_source, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the value source this modulator reads." },
    { "rise_time", "Rise time", "RISE", &metapatch_vt_glide_time, 0, 1, METAPATCH_CELL_AUTO,
      "Sets how slowly the output follows a rising input." },
    { "fall_time", "Fall time", "FALL", &metapatch_vt_glide_time, 0, 1, METAPATCH_CELL_AUTO,
      "Sets how slowly the output follows a falling input." },
    { "shape", "Shape", "SHAPE", &metapatch_vt_smooth_shape, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses exponential smoothing or a linear glide." },
    { "link", "Link times", "LINK", &metapatch_vt_boolean, 0, 0, METAPATCH_CELL_AUTO,
      "When on, the rise time is used for falling changes too." },
    { "reset_trigger", "Reset trigger", "RESET", &metapatch_vt_trigger_source, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses a trigger that makes the output jump straight to the input." },
};
constexpr auto smooth_params = metapatch_make_params(METAPATCH_SECTION_MOD, 17, smooth_rows);
constexpr uint8_t smooth_dest[] = { 2, 3 };

constexpr metapatch_param_row_t accumulate_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_mod_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the modulator of this slot; its output is the value source MOD with this slot's number." },
    { "input", "Input", "INPUT", &metapatch_vt_value_source, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the value source this modulator reads." },
    { "gain", "Gain", "GAIN", &metapatch_vt_25percent, 13, 1, METAPATCH_CELL_AUTO,
      "Sets how much of the input is added each block." },
    { "filter", "High-pass filtering", "HP.FILT", &metapatch_vt_default, 64, 1, METAPATCH_CELL_AUTO,
      "Blends from accumulating the input itself to accumulating only its changes." },
    { "overflow_behavior", "Overflow behavior", "OVERFLOW", &metapatch_vt_overflow_behavior, 3, 0, METAPATCH_CELL_AUTO,
      "Chooses what happens at the end of the range: stop, restart, wrap around or fold back." },
    { "reset_trigger", "Reset trigger", "RESET", &metapatch_vt_trigger_source, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger that sets the sum back to zero." },
    { "trig_out", "Trigger output (overflow)", "TRIG.OUT", &metapatch_vt_trigger_output, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger channel fired when the sum overflows." },
};
constexpr auto accumulate_params = metapatch_make_params(METAPATCH_SECTION_MOD, 18, accumulate_rows);
constexpr uint8_t accumulate_dest[] = { 2, 3 };

constexpr metapatch_param_row_t lut16_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_mod_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the modulator of this slot; its output is the value source MOD with this slot's number." },
    { "input", "Input", "INPUT", &metapatch_vt_value_source, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the value source this modulator reads." },
    { "steps", "Table size", "SIZE", &metapatch_vt_sequencer_steps, 4, 0, METAPATCH_CELL_AUTO,
      "Sets how many table values are used." },
    { "lerp", "Interpolate", "INTERP", &metapatch_vt_boolean, 1, 0, METAPATCH_CELL_AUTO,
      "When on, the output glides between table values; when off, it steps." },
    { "step1", "Value 1", "VAL1", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Sets table value 1, the output when the input reaches that point of the table." },
    { "step2", "Value 2", "VAL2", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Sets table value 2, the output when the input reaches that point of the table." },
    { "step3", "Value 3", "VAL3", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Sets table value 3, the output when the input reaches that point of the table." },
    { "step4", "Value 4", "VAL4", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Sets table value 4, the output when the input reaches that point of the table." },
    { "step5", "Value 5", "VAL5", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Sets table value 5, the output when the input reaches that point of the table." },
    { "step6", "Value 6", "VAL6", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Sets table value 6, the output when the input reaches that point of the table." },
    { "step7", "Value 7", "VAL7", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Sets table value 7, the output when the input reaches that point of the table." },
    { "step8", "Value 8", "VAL8", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Sets table value 8, the output when the input reaches that point of the table." },
    { "step9", "Value 9", "VAL9", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Sets table value 9, the output when the input reaches that point of the table." },
    { "step10", "Value 10", "VAL10", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Sets table value 10, the output when the input reaches that point of the table." },
    { "step11", "Value 11", "VAL11", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Sets table value 11, the output when the input reaches that point of the table." },
    { "step12", "Value 12", "VAL12", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Sets table value 12, the output when the input reaches that point of the table." },
    { "step13", "Value 13", "VAL13", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Sets table value 13, the output when the input reaches that point of the table." },
    { "step14", "Value 14", "VAL14", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Sets table value 14, the output when the input reaches that point of the table." },
    { "step15", "Value 15", "VAL15", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Sets table value 15, the output when the input reaches that point of the table." },
    { "step16", "Value 16", "VAL16", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Sets table value 16, the output when the input reaches that point of the table." },
};
constexpr auto lut16_params = metapatch_make_params(METAPATCH_SECTION_MOD, 19, lut16_rows);
constexpr uint8_t lut16_dest[] = { 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19 };

constexpr metapatch_param_row_t bouncing_ball_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_mod_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the modulator of this slot; its output is the value source MOD with this slot's number." },
    { "dt", "Simulation speed", "SPEED", &metapatch_vt_default, 64, 0, METAPATCH_CELL_AUTO,
      "Sets how fast the simulation runs." },
    { "restitution_coef", "Bounciness", "BOUNCE", &metapatch_vt_default, 64, 0, METAPATCH_CELL_AUTO,
      "Sets how much speed a ball keeps at each bounce." },
    { "trigger", "Trigger", "TRIGGER", &metapatch_vt_trigger_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger that throws the ball again." },
    { "initial_height", "Initial height", "HEIGHT", &metapatch_vt_bouncing_ball_initial_height, 127, 0, METAPATCH_CELL_AUTO,
      "Sets the height the ball is dropped from." },
    { "force", "Force", "FORCE", &metapatch_vt_default, 0, 0, METAPATCH_CELL_AUTO,
      "Adds an upward throw to the drop." },
    { "trig_out", "Trigger output", "TRIG.OUT", &metapatch_vt_trigger_output, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger channel fired at every impact." },
};
constexpr auto bouncing_ball_params = metapatch_make_params(METAPATCH_SECTION_MOD, 20, bouncing_ball_rows);
constexpr uint8_t bouncing_ball_dest[] = { 1, 2, 4, 5 };

constexpr metapatch_param_row_t bouncing_balls_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_mod_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the modulator of this slot; its output is the value source MOD with this slot's number." },
    { "dt", "Simulation speed", "SPEED", &metapatch_vt_default, 64, 0, METAPATCH_CELL_AUTO,
      "Sets how fast the simulation runs." },
    { "restitution_coef", "Bounciness", "BOUNCE", &metapatch_vt_default, 64, 0, METAPATCH_CELL_AUTO,
      "Sets how much speed a ball keeps at each bounce." },
    { "trigger", "Trigger", "TRIGGER", &metapatch_vt_trigger_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger that throws the balls again." },
    { "initial_height", "Initial height", "HEIGHT", &metapatch_vt_bouncing_ball_initial_height, 127, 0, METAPATCH_CELL_AUTO,
      "Sets the height the balls are dropped from." },
    { "force", "Throw force", "FORCE", &metapatch_vt_default, 64, 0, METAPATCH_CELL_AUTO,
      "Sets how hard the balls are thrown, spreading their impacts." },
    { "release", "Impact fall time", "FALL", &metapatch_vt_glide_time, 32, 0, METAPATCH_CELL_AUTO,
      "Sets how fast the output falls after each impact." },
    { "trig_out", "Trigger output", "TRIG.OUT", &metapatch_vt_trigger_output, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger channel fired at every impact." },
};
constexpr auto bouncing_balls_params = metapatch_make_params(METAPATCH_SECTION_MOD, 21, bouncing_balls_rows);
constexpr uint8_t bouncing_balls_dest[] = { 1, 2, 4, 5, 6 };

constexpr metapatch_param_row_t spring_damper_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_mod_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the modulator of this slot; its output is the value source MOD with this slot's number." },
    { "input", "Input", "INPUT", &metapatch_vt_value_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the value source that pulls the end of the spring." },
    { "damping", "Damping", "DAMPING", &metapatch_vt_default, 64, 0, METAPATCH_CELL_AUTO,
      "Sets how quickly the spring stops swinging." },
    { "stiffness", "Stiffness", "STIFF", &metapatch_vt_default, 64, 0, METAPATCH_CELL_AUTO,
      "Sets how stiff the spring is: stiffer swings faster." },
};
constexpr auto spring_damper_params = metapatch_make_params(METAPATCH_SECTION_MOD, 22, spring_damper_rows);
constexpr uint8_t spring_damper_dest[] = { 2, 3 };

constexpr metapatch_param_row_t logistic_map_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_mod_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the modulator of this slot; its output is the value source MOD with this slot's number." },
    { "reset_trigger", "Reset trigger", "RESET", &metapatch_vt_trigger_source, 2, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger that sends the sequence back to its starting value." },
    { "parameter", "Parameter (r)", "R", &metapatch_vt_logistic_map_r, 64, 0, METAPATCH_CELL_AUTO,
      "Sets r: low values settle, higher values oscillate, the highest are chaotic." },
    { "trigger", "Trigger", "TRIGGER", &metapatch_vt_trigger_source, 16, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger that computes the next value of the sequence." },
    { "bipolar", "Center output", "CENTER", &metapatch_vt_boolean, 1, 0, METAPATCH_CELL_AUTO,
      "When on, the output is centred around zero (-1..1) instead of 0..1." },
};
constexpr auto logistic_map_params = metapatch_make_params(METAPATCH_SECTION_MOD, 23, logistic_map_rows);
constexpr uint8_t logistic_map_dest[] = { 2 };

constexpr metapatch_param_row_t tent_map_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_mod_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the modulator of this slot; its output is the value source MOD with this slot's number." },
    { "reset_trigger", "Reset trigger", "RESET", &metapatch_vt_trigger_source, 2, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger that sends the sequence back to its starting value." },
    { "parameter", "Parameter (mu)", "MU", &metapatch_vt_tent_map_mu, 64, 0, METAPATCH_CELL_AUTO,
      "Sets mu: low values settle, values near the top are chaotic." },
    { "trigger", "Trigger", "TRIGGER", &metapatch_vt_trigger_source, 16, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger that computes the next value of the sequence." },
    { "bipolar", "Center output", "CENTER", &metapatch_vt_boolean, 1, 0, METAPATCH_CELL_AUTO,
      "When on, the output is centred around zero (-1..1) instead of 0..1." },
};
constexpr auto tent_map_params = metapatch_make_params(METAPATCH_SECTION_MOD, 24, tent_map_rows);
constexpr uint8_t tent_map_dest[] = { 2 };

constexpr metapatch_param_row_t circle_map_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_mod_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the modulator of this slot; its output is the value source MOD with this slot's number." },
    { "reset_trigger", "Reset trigger", "RESET", &metapatch_vt_trigger_source, 2, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger that sends the sequence back to its starting value." },
    { "parameter", "Coupling strength (K)", "K", &metapatch_vt_default, 0, 0, METAPATCH_CELL_AUTO,
      "Sets the coupling K: at 0 the phase steps evenly, higher values lock or turn chaotic." },
    { "trigger", "Trigger", "TRIGGER", &metapatch_vt_trigger_source, 16, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger that computes the next value of the sequence." },
    { "omega", "Natural frequency (Omega)", "OMEGA", &metapatch_vt_default, 42, 0, METAPATCH_CELL_AUTO,
      "Sets the step Omega the phase advances by each trigger." },
};
constexpr auto circle_map_params = metapatch_make_params(METAPATCH_SECTION_MOD, 25, circle_map_rows);
constexpr uint8_t circle_map_dest[] = { 2, 4 };

constexpr metapatch_param_row_t chaotic_map_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_mod_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the modulator of this slot; its output is the value source MOD with this slot's number." },
    { "reset_trigger", "Reset trigger", "RESET", &metapatch_vt_trigger_source, 2, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger that sends the sequence back to its starting value." },
    { "equation", "Sequence equation", "EQUATION", &metapatch_vt_chaotic_map_equation, 0, 0, METAPATCH_CELL_AUTO,
      "Morphs through five chaotic equations." },
    { "trigger", "Trigger", "TRIGGER", &metapatch_vt_trigger_source, 16, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger that computes the next value of the sequence." },
    { "initial_value", "Initial value", "INIT.VAL", &metapatch_vt_default, 64, 0, METAPATCH_CELL_AUTO,
      "Sets the value the sequence starts from after a reset." },
};
constexpr auto chaotic_map_params = metapatch_make_params(METAPATCH_SECTION_MOD, 26, chaotic_map_rows);
constexpr uint8_t chaotic_map_dest[] = { 2, 4 };

constexpr metapatch_param_row_t cellular_automaton_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_mod_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the modulator of this slot; its output is the value source MOD with this slot's number." },
    { "reset_trigger", "Reset trigger", "RESET", &metapatch_vt_trigger_source, 2, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger that sends the sequence back to its starting value." },
    { "rule", "Rule", "RULE", &metapatch_vt_cellular_automaton_rule, 62, 0, METAPATCH_CELL_AUTO,
      "Chooses the rule (0-255) that computes each generation of cells." },
    { "trigger", "Trigger", "TRIGGER", &metapatch_vt_trigger_source, 16, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger that computes the next value of the sequence." },
    { "initial_state", "Initial state", "INIT", &metapatch_vt_cellular_automaton_initial_state, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the cells that are alive after a reset." },
    { "cell1", "Cell A", "CELL.A", &metapatch_vt_cellular_automaton_cell, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses which of the 32 cells is read as cell A." },
    { "cell1_out", "Trig. out. (Cell A)", "TRIG.A", &metapatch_vt_trigger_output, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger channel fired when cell A is alive after a step." },
    { "cell2", "Cell B", "CELL.B", &metapatch_vt_cellular_automaton_cell, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses which of the 32 cells is read as cell B." },
    { "cell2_out", "Trig. out. (Cell B)", "TRIG.B", &metapatch_vt_trigger_output, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger channel fired when cell B is alive after a step." },
    { "cell3", "Cell C", "CELL.C", &metapatch_vt_cellular_automaton_cell, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses which of the 32 cells is read as cell C." },
    { "cell3_out", "Trig. out. for Cell C", "TRIG.C", &metapatch_vt_trigger_output, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger channel fired when cell C is alive after a step." },
};
constexpr auto cellular_automaton_params = metapatch_make_params(METAPATCH_SECTION_MOD, 27, cellular_automaton_rows);
constexpr uint8_t cellular_automaton_dest[] = { 2, 4, 5, 7, 9 };

constexpr metapatch_param_row_t gate_combinator_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_mod_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the modulator of this slot; its output is the value source MOD with this slot's number." },
    { "gate_out", "Gate output", "GATE.OUT", &metapatch_vt_gate_output, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the gate channel that receives the result." },
    { "op1", "Operation 1", "OP1", &metapatch_vt_logical_operation, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses how gate input 1 is combined with the result so far." },
    { "input1", "Input 1", "IN1", &metapatch_vt_gate_source, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses gate input 1." },
    { "op2", "Operation 2", "OP2", &metapatch_vt_logical_operation, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses how gate input 2 is combined with the result so far." },
    { "input2", "Input 2", "IN2", &metapatch_vt_gate_source, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses gate input 2." },
    { "op3", "Operation 3", "OP3", &metapatch_vt_logical_operation, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses how gate input 3 is combined with the result so far." },
    { "input3", "Input 3", "IN3", &metapatch_vt_gate_source, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses gate input 3." },
};
constexpr auto gate_combinator_params = metapatch_make_params(METAPATCH_SECTION_MOD, 28, gate_combinator_rows);

constexpr metapatch_param_row_t trigger_combinator_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_mod_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the modulator of this slot; its output is the value source MOD with this slot's number." },
    { "trigger_out", "Trigger output", "TRIG.OUT", &metapatch_vt_trigger_output, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger channel that receives the result." },
    { "op1", "Operation 1", "OP1", &metapatch_vt_trigger_operation, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses how trigger input 1 is combined with the result so far." },
    { "input1", "Input 1", "IN1", &metapatch_vt_trigger_source, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses trigger input 1." },
    { "op2", "Operation 2", "OP2", &metapatch_vt_trigger_operation, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses how trigger input 2 is combined with the result so far." },
    { "input2", "Input 2", "IN2", &metapatch_vt_trigger_source, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses trigger input 2." },
    { "op3", "Operation 3", "OP3", &metapatch_vt_trigger_operation, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses how trigger input 3 is combined with the result so far." },
    { "input3", "Input 3", "IN3", &metapatch_vt_trigger_source, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses trigger input 3." },
};
constexpr auto trigger_combinator_params = metapatch_make_params(METAPATCH_SECTION_MOD, 29, trigger_combinator_rows);

constexpr metapatch_param_row_t gate2trig_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_mod_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the modulator of this slot; its output is the value source MOD with this slot's number." },
    { "gate", "Gate input", "GATE", &metapatch_vt_gate_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the gate whose changes fire the triggers." },
    { "trigger_out_rising", "Trigger output (rising edge)", "TRIG.UP", &metapatch_vt_trigger_output, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger channel fired when the gate opens." },
    { "trigger_out_falling", "Trigger output (falling edge)", "TRIG.DN", &metapatch_vt_trigger_output, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger channel fired when the gate closes." },
};
constexpr auto gate2trig_params = metapatch_make_params(METAPATCH_SECTION_MOD, 30, gate2trig_rows);

constexpr metapatch_param_row_t gate_delay_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_mod_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the modulator of this slot; its output is the value source MOD with this slot's number." },
    { "gate", "Gate", "GATE", &metapatch_vt_gate_output, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the gate channel that is delayed in place." },
    { "time", "Delay time", "TIME", &metapatch_vt_delay_time, 64, 1, METAPATCH_CELL_AUTO,
      "Sets how long the gate is delayed." },
};
constexpr auto gate_delay_params = metapatch_make_params(METAPATCH_SECTION_MOD, 31, gate_delay_rows);
constexpr uint8_t gate_delay_dest[] = { 2 };

constexpr metapatch_param_row_t trigger_delay_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_mod_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the modulator of this slot; its output is the value source MOD with this slot's number." },
    { "trigger", "Trigger", "TRIGGER", &metapatch_vt_trigger_output, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger channel that is delayed in place." },
    { "time", "Delay time", "TIME", &metapatch_vt_delay_time, 64, 1, METAPATCH_CELL_AUTO,
      "Sets how long the trigger is delayed." },
};
constexpr auto trigger_delay_params = metapatch_make_params(METAPATCH_SECTION_MOD, 32, trigger_delay_rows);
constexpr uint8_t trigger_delay_dest[] = { 2 };

constexpr metapatch_param_row_t impulse_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_mod_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the modulator of this slot; its output is the value source MOD with this slot's number." },
    { "input", "Input", "INPUT", &metapatch_vt_value_source, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the value the impulse jumps to on its trigger." },
    { "trigger", "Trigger", "TRIGGER", &metapatch_vt_trigger_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger that starts an impulse." },
    { "fall_time", "Fall time", "FALL", &metapatch_vt_glide_time, 0, 1, METAPATCH_CELL_AUTO,
      "Sets how fast the impulse falls back to zero." },
};
constexpr auto impulse_params = metapatch_make_params(METAPATCH_SECTION_MOD, 33, impulse_rows);
constexpr uint8_t impulse_dest[] = { 3 };

constexpr metapatch_param_row_t count_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_mod_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the modulator of this slot; its output is the value source MOD with this slot's number." },
    { "trigger", "Trigger", "TRIGGER", &metapatch_vt_trigger_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger that is counted." },
    { "steps", "Steps", "STEPS", &metapatch_vt_counter_steps, 16, 0, METAPATCH_CELL_AUTO,
      "Sets the count at which the counter ends." },
    { "wrap", "Wrap-around", "WRAP", &metapatch_vt_boolean, 1, 0, METAPATCH_CELL_AUTO,
      "When on, the count starts again after its end; when off, it stays there." },
    { "reset", "Reset trigger", "RESET", &metapatch_vt_trigger_source, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger that sets the count back to zero." },
    { "trig_out", "Trigger output (end)", "TRIG.OUT", &metapatch_vt_trigger_output, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger channel fired when the count reaches its end." },
};
constexpr auto count_params = metapatch_make_params(METAPATCH_SECTION_MOD, 34, count_rows);
constexpr uint8_t count_dest[] = { 2 };

constexpr metapatch_param_row_t time_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_mod_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the modulator of this slot; its output is the value source MOD with this slot's number." },
    { "trigger", "Trigger", "TRIGGER", &metapatch_vt_trigger_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger that restarts the timer." },
    { "time", "Time", "TIME", &metapatch_vt_envelope_time, 64, 1, METAPATCH_CELL_AUTO,
      "Sets the time the output takes to rise from 0 to 1." },
    { "trig_out", "Trigger output (end)", "TRIG.OUT", &metapatch_vt_trigger_output, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger channel fired when the time is up." },
};
constexpr auto time_params = metapatch_make_params(METAPATCH_SECTION_MOD, 35, time_rows);
constexpr uint8_t time_dest[] = { 2 };

constexpr metapatch_param_row_t delay_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_mod_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the modulator of this slot; its output is the value source MOD with this slot's number." },
    { "input", "Input", "INPUT", &metapatch_vt_value_source, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the value source this modulator reads." },
    { "time", "Delay time", "TIME", &metapatch_vt_delay_time, 64, 1, METAPATCH_CELL_AUTO,
      "Sets how long the value is delayed." },
};
constexpr auto delay_params = metapatch_make_params(METAPATCH_SECTION_MOD, 36, delay_rows);
constexpr uint8_t delay_dest[] = { 2 };

constexpr metapatch_param_row_t latch_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_mod_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the modulator of this slot; its output is the value source MOD with this slot's number." },
    { "input", "Input", "INPUT", &metapatch_vt_value_source, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the value source this modulator reads." },
    { "trigger", "Trigger", "TRIGGER", &metapatch_vt_trigger_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger that captures the input." },
};
constexpr auto latch_params = metapatch_make_params(METAPATCH_SECTION_MOD, 37, latch_rows);

constexpr metapatch_param_row_t min_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_mod_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the modulator of this slot; its output is the value source MOD with this slot's number." },
    { "input", "Input", "INPUT", &metapatch_vt_value_source, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the value source this modulator reads." },
    { "trigger", "Trigger", "TRIGGER", &metapatch_vt_trigger_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger that restarts the minimum from the current input." },
};
constexpr auto min_params = metapatch_make_params(METAPATCH_SECTION_MOD, 38, min_rows);

constexpr metapatch_param_row_t max_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_mod_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the modulator of this slot; its output is the value source MOD with this slot's number." },
    { "input", "Input", "INPUT", &metapatch_vt_value_source, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the value source this modulator reads." },
    { "trigger", "Trigger", "TRIGGER", &metapatch_vt_trigger_source, 1, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger that restarts the maximum from the current input." },
};
constexpr auto max_params = metapatch_make_params(METAPATCH_SECTION_MOD, 39, max_rows);

constexpr metapatch_param_row_t compare_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_mod_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the modulator of this slot; its output is the value source MOD with this slot's number." },
    { "input", "Input", "INPUT", &metapatch_vt_value_source, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the value source this modulator reads." },
    { "threshold_high", "Upper threshold", "THR.HIGH", &metapatch_vt_default, 70, 1, METAPATCH_CELL_AUTO,
      "Sets the level the input must rise above to count as high." },
    { "threshold_low", "Lower threshold", "THR.LOW", &metapatch_vt_default, 57, 1, METAPATCH_CELL_AUTO,
      "Sets the level the input must fall below to count as low again." },
    { "gate_out", "Gate output", "GATE.OUT", &metapatch_vt_gate_output, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the gate channel that receives the comparison." },
    { "gate_op", "Gate operation", "GATE.OP", &metapatch_vt_logical_operation, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses how the comparison is combined with the gate channel's current state." },
    { "trig_out_high", "Trigger output (above)", "TRIG.HI", &metapatch_vt_trigger_output, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger channel fired when the input rises above the upper threshold." },
    { "trig_out_low", "Trigger output (below)", "TRIG.LO", &metapatch_vt_trigger_output, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the trigger channel fired when the input falls below the lower threshold." },
};
constexpr auto compare_params = metapatch_make_params(METAPATCH_SECTION_MOD, 40, compare_rows);
constexpr uint8_t compare_dest[] = { 2, 3 };

constexpr metapatch_param_row_t clamp_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_mod_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the modulator of this slot; its output is the value source MOD with this slot's number." },
    { "input", "Input", "INPUT", &metapatch_vt_value_source, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the value source this modulator reads." },
    { "min", "Minimum", "MIN", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Sets the lowest value the output may take." },
    { "max", "Maximum", "MAX", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Sets the highest value the output may take." },
};
constexpr auto clamp_params = metapatch_make_params(METAPATCH_SECTION_MOD, 41, clamp_rows);
constexpr uint8_t clamp_dest[] = { 2, 3 };

constexpr metapatch_param_row_t wrap_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_mod_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the modulator of this slot; its output is the value source MOD with this slot's number." },
    { "input", "Input", "INPUT", &metapatch_vt_value_source, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the value source this modulator reads." },
    { "min", "Minimum", "MIN", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Sets the bottom of the range the input wraps around in." },
    { "max", "Maximum", "MAX", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Sets the top of the range the input wraps around in." },
};
constexpr auto wrap_params = metapatch_make_params(METAPATCH_SECTION_MOD, 42, wrap_rows);
constexpr uint8_t wrap_dest[] = { 2, 3 };

constexpr metapatch_param_row_t fold_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_mod_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the modulator of this slot; its output is the value source MOD with this slot's number." },
    { "input", "Input", "INPUT", &metapatch_vt_value_source, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the value source this modulator reads." },
    { "min", "Minimum", "MIN", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Sets the bottom of the range the input is folded back into." },
    { "max", "Maximum", "MAX", &metapatch_vt_default, 0, 1, METAPATCH_CELL_AUTO,
      "Sets the top of the range the input is folded back into." },
};
constexpr auto fold_params = metapatch_make_params(METAPATCH_SECTION_MOD, 43, fold_rows);
constexpr uint8_t fold_dest[] = { 2, 3 };

constexpr metapatch_param_row_t lerp_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_mod_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the modulator of this slot; its output is the value source MOD with this slot's number." },
    { "input_begin", "Input 1", "IN1", &metapatch_vt_value_source, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the value at the start of the cross-fade." },
    { "input_end", "Input 2", "IN2", &metapatch_vt_value_source, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the value at the end of the cross-fade." },
    { "lerp", "Interpolation position", "POSITION", &metapatch_vt_value_source, 0, 1, METAPATCH_CELL_AUTO,
      "Chooses the value source that sets the position of the cross-fade." },
};
constexpr auto lerp_params = metapatch_make_params(METAPATCH_SECTION_MOD, 44, lerp_rows);

constexpr metapatch_param_row_t morph_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_mod_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the modulator of this slot; its output is the value source MOD with this slot's number." },
    { "stop1", "P1 Position", "P1.POS", &metapatch_vt_default, 42, 0, METAPATCH_CELL_AUTO,
      "Sets the position of the second point." },
    { "stop2", "P2 Position", "P2.POS", &metapatch_vt_default, 84, 0, METAPATCH_CELL_AUTO,
      "Sets the position of the third point." },
    { "lerp", "Interpolation position", "POSITION", &metapatch_vt_value_source, 0, 1, METAPATCH_CELL_AUTO,
      "Chooses the value source that moves through the four points." },
    { "value1", "Start value", "START", &metapatch_vt_bidirectional, 64, 1, METAPATCH_CELL_AUTO,
      "Sets the output at the start." },
    { "value2", "Value at P1", "VAL.P1", &metapatch_vt_bidirectional, 85, 1, METAPATCH_CELL_AUTO,
      "Sets the output at the second point." },
    { "value3", "Value at P2", "VAL.P2", &metapatch_vt_bidirectional, 106, 1, METAPATCH_CELL_AUTO,
      "Sets the output at the third point." },
    { "value4", "End value", "END", &metapatch_vt_bidirectional, 127, 1, METAPATCH_CELL_AUTO,
      "Sets the output at the end." },
};
constexpr auto morph_params = metapatch_make_params(METAPATCH_SECTION_MOD, 45, morph_rows);
constexpr uint8_t morph_dest[] = { 1, 2, 4, 5, 6, 7 };

constexpr metapatch_param_row_t calculate_rows[] = {
    { "type", "Type", "TYPE", &metapatch_vt_mod_type, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the modulator of this slot; its output is the value source MOD with this slot's number." },
    { "input1", "Input 1", "IN1", &metapatch_vt_value_source, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses input 1." },
    { "op1", "Operation 1", "OP1", &metapatch_vt_calculate_operation, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the operation that combines the result so far with input 2." },
    { "input2", "Input 2", "IN2", &metapatch_vt_value_source, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses input 2." },
    { "op2", "Operation 2", "OP2", &metapatch_vt_calculate_operation, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the operation that combines the result so far with input 3." },
    { "input3", "Input 3", "IN3", &metapatch_vt_value_source, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses input 3." },
    { "op3", "Operation 3", "OP3", &metapatch_vt_calculate_operation, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses the operation that combines the result so far with input 4." },
    { "input4", "Input 4", "IN4", &metapatch_vt_value_source, 0, 0, METAPATCH_CELL_AUTO,
      "Chooses input 4." },
};
constexpr auto calculate_params = metapatch_make_params(METAPATCH_SECTION_MOD, 46, calculate_rows);

} // namespace

constinit const metapatch_module_type_t metapatch_mod_types[47] = {
    metapatch_make_type(METAPATCH_SECTION_MOD, 0, metapatch_mod_type_codes[0], "none", "None", "None",
                        "",
                        0.0f, nullptr, none_params, {}),
    metapatch_make_type(METAPATCH_SECTION_MOD, 1, metapatch_mod_type_codes[1], "lfo_simple", "Simple LFO", "LFO",
                        "Simple low-frequency oscillator",
                        0.25f, nullptr, lfo_simple_params, lfo_simple_dest, {}, 1),
    metapatch_make_type(METAPATCH_SECTION_MOD, 2, metapatch_mod_type_codes[2], "lfo", "Advanced LFO", "LFO+",
                        "Advanced low-frequency oscillator with shape and fade-in controls",
                        0.25f, nullptr, lfo_params, lfo_dest, {}, 1),
    metapatch_make_type(METAPATCH_SECTION_MOD, 3, metapatch_mod_type_codes[3], "slow_lfo", "Slow LFO", "SLOWFO",
                        "Low-frequency oscillator with very long periods of time",
                        0.25f, nullptr, slow_lfo_params, slow_lfo_dest, {}, 1),
    metapatch_make_type(METAPATCH_SECTION_MOD, 4, metapatch_mod_type_codes[4], "lfo_sync", "LFO (sync)", "LFO.S",
                        "Low-frequency oscillator synced to the tempo",
                        0.25f, nullptr, lfo_sync_params, lfo_sync_dest, {}, 1),
    metapatch_make_type(METAPATCH_SECTION_MOD, 5, metapatch_mod_type_codes[5], "env_simple", "Envelope", "ENV",
                        "Simple envelope generator",
                        0.25f, nullptr, env_simple_params, env_simple_dest, {}, 1),
    metapatch_make_type(METAPATCH_SECTION_MOD, 6, metapatch_mod_type_codes[6], "env", "DAHDSR Envelope", "DAHDSR",
                        "DAHDSR envelope generator",
                        0.25f, nullptr, env_params, env_dest, {}, 1),
    metapatch_make_type(METAPATCH_SECTION_MOD, 7, metapatch_mod_type_codes[7], "stepsequencer", "Step sequencer", "STEPSEQ",
                        "Change a value according to a predetermined pattern over time",
                        0.25f, nullptr, stepsequencer_params, stepsequencer_dest),
    metapatch_make_type(METAPATCH_SECTION_MOD, 8, metapatch_mod_type_codes[8], "euclidean_sequencer", "Euclidean sequencer", "EUCLID",
                        "Generate euclidean rhythms",
                        0.01f, nullptr, euclidean_sequencer_params, euclidean_sequencer_dest),
    metapatch_make_type(METAPATCH_SECTION_MOD, 9, metapatch_mod_type_codes[9], "hexadecimal_sequencer", "Hex sequencer", "HEXSEQ",
                        "Generate rhythms from hexadecimal numbers",
                        0.125f, nullptr, hexadecimal_sequencer_params, hexadecimal_sequencer_dest),
    metapatch_make_type(METAPATCH_SECTION_MOD, 10, metapatch_mod_type_codes[10], "envelope_follower", "Envelope follower", "FOLLOW",
                        "Transform an audio signal into a smoothed value",
                        3.18f, nullptr, envelope_follower_params, envelope_follower_dest),
    metapatch_make_type(METAPATCH_SECTION_MOD, 11, metapatch_mod_type_codes[11], "timbre_follower", "Timbre follower", "TIMBRE",
                        "Extract the brightness from an audio signal",
                        4.063f, nullptr, timbre_follower_params, timbre_follower_dest),
    metapatch_make_type(METAPATCH_SECTION_MOD, 12, metapatch_mod_type_codes[12], "drum_trigger", "Drum trigger", "DRUM",
                        "Derive a signal suitable for percussive sound triggering",
                        8.091f, nullptr, drum_trigger_params, drum_trigger_dest),
    metapatch_make_type(METAPATCH_SECTION_MOD, 13, metapatch_mod_type_codes[13], "xform", "Xform", "XFORM",
                        "General-purpose value transform",
                        0.25f, nullptr, xform_params, xform_dest),
    metapatch_make_type(METAPATCH_SECTION_MOD, 14, metapatch_mod_type_codes[14], "curve", "Curve", "CURVE",
                        "Apply a curve to a value",
                        0.1f, nullptr, curve_params, curve_dest),
    metapatch_make_type(METAPATCH_SECTION_MOD, 15, metapatch_mod_type_codes[15], "quantize", "Quantize", "QTZ",
                        "Reduce the resolution of a value",
                        0.1f, nullptr, quantize_params, quantize_dest),
    metapatch_make_type(METAPATCH_SECTION_MOD, 16, metapatch_mod_type_codes[16], "polarize", "Change polarity", "POLAR",
                        "Make a unipolar value bipolar, and vice-versa",
                        0.07f, nullptr, polarize_params, {}),
    metapatch_make_type(METAPATCH_SECTION_MOD, 17, metapatch_mod_type_codes[17], "smooth", "Smooth", "SMOOTH",
                        "Smooth out the variations of a value",
                        0.1f, nullptr, smooth_params, smooth_dest),
    metapatch_make_type(METAPATCH_SECTION_MOD, 18, metapatch_mod_type_codes[18], "accumulate", "Accumulate", "ACCU",
                        "Accumulate a value or variations over time",
                        0.125f, nullptr, accumulate_params, accumulate_dest),
    metapatch_make_type(METAPATCH_SECTION_MOD, 19, metapatch_mod_type_codes[19], "lut16", "Lookup table", "LUT16",
                        "Change a value according to a predetermined shape",
                        0.25f, nullptr, lut16_params, lut16_dest),
    metapatch_make_type(METAPATCH_SECTION_MOD, 20, metapatch_mod_type_codes[20], "bouncing_ball", "Bouncing ball", "BOUNCE",
                        "Simulate the movement of a single bouncing ball",
                        0.15f, nullptr, bouncing_ball_params, bouncing_ball_dest),
    metapatch_make_type(METAPATCH_SECTION_MOD, 21, metapatch_mod_type_codes[21], "bouncing_balls", "Ball impact", "BALL+",
                        "Simulate the impact of several independent bouncing balls",
                        0.3f, nullptr, bouncing_balls_params, bouncing_balls_dest),
    metapatch_make_type(METAPATCH_SECTION_MOD, 22, metapatch_mod_type_codes[22], "spring_damper", "Spring-damper system", "SPRING",
                        "Simulate a spring-damper system attached to the input",
                        0.1f, nullptr, spring_damper_params, spring_damper_dest),
    metapatch_make_type(METAPATCH_SECTION_MOD, 23, metapatch_mod_type_codes[23], "logistic_map", "Logistic map", "LGSMAP",
                        "Unfold the logistic equation on each trigger",
                        0.07f, nullptr, logistic_map_params, logistic_map_dest),
    metapatch_make_type(METAPATCH_SECTION_MOD, 24, metapatch_mod_type_codes[24], "tent_map", "Tent map", "TNTMAP",
                        "Unfold the tent map sequence on each trigger",
                        0.07f, nullptr, tent_map_params, tent_map_dest),
    metapatch_make_type(METAPATCH_SECTION_MOD, 25, metapatch_mod_type_codes[25], "circle_map", "Circle map", "CRCMAP",
                        "Unfold Arnold's circle map sequence on each trigger",
                        0.07f, nullptr, circle_map_params, circle_map_dest),
    metapatch_make_type(METAPATCH_SECTION_MOD, 26, metapatch_mod_type_codes[26], "chaotic_map", "Discrete chaotic map", "DC.MAP",
                        "Apply a specific chaotic map equation on each trigger",
                        0.07f, nullptr, chaotic_map_params, chaotic_map_dest),
    metapatch_make_type(METAPATCH_SECTION_MOD, 27, metapatch_mod_type_codes[27], "cellular_automaton", "Cellular automaton", "CELL",
                        "Use specific bits of a running cellular automaton",
                        0.25f, nullptr, cellular_automaton_params, cellular_automaton_dest),
    metapatch_make_type(METAPATCH_SECTION_MOD, 28, metapatch_mod_type_codes[28], "gate_combinator", "Gate combinator", "GATEC",
                        "Perform successive operations on a series of gates; e.g., (G1 and G2) or G3",
                        0.125f, nullptr, gate_combinator_params, {}),
    metapatch_make_type(METAPATCH_SECTION_MOD, 29, metapatch_mod_type_codes[29], "trigger_combinator", "Trigger combinator", "TRIGC",
                        "Perform successive operations on a series of triggers; e.g., (T1 and T2) or T3",
                        0.125f, nullptr, trigger_combinator_params, {}),
    metapatch_make_type(METAPATCH_SECTION_MOD, 30, metapatch_mod_type_codes[30], "gate2trig", "Gate to trigger", "GT>TRIG",
                        "Converts gate transitions into triggers",
                        0.0625f, nullptr, gate2trig_params, {}),
    metapatch_make_type(METAPATCH_SECTION_MOD, 31, metapatch_mod_type_codes[31], "gate_delay", "Gate delay", "GDELAY",
                        "Delay the gate signal by a given time offset",
                        0.125f, nullptr, gate_delay_params, gate_delay_dest),
    metapatch_make_type(METAPATCH_SECTION_MOD, 32, metapatch_mod_type_codes[32], "trigger_delay", "Trigger delay", "TDELAY",
                        "Delay the trigger signal by a given time offset",
                        0.125f, nullptr, trigger_delay_params, trigger_delay_dest),
    metapatch_make_type(METAPATCH_SECTION_MOD, 33, metapatch_mod_type_codes[33], "impulse", "Impulse", "IMPULSE",
                        "Generate an impulse from a value and a trigger",
                        0.125f, nullptr, impulse_params, impulse_dest),
    metapatch_make_type(METAPATCH_SECTION_MOD, 34, metapatch_mod_type_codes[34], "count", "Count", "COUNT",
                        "Count occurrences of a trigger",
                        0.1f, nullptr, count_params, count_dest),
    metapatch_make_type(METAPATCH_SECTION_MOD, 35, metapatch_mod_type_codes[35], "time", "Time", "TIME",
                        "Measure the time since a trigger",
                        0.1f, nullptr, time_params, time_dest),
    metapatch_make_type(METAPATCH_SECTION_MOD, 36, metapatch_mod_type_codes[36], "delay", "Delay", "DELAY",
                        "Delay the signal by a given time offset",
                        0.125f, nullptr, delay_params, delay_dest),
    metapatch_make_type(METAPATCH_SECTION_MOD, 37, metapatch_mod_type_codes[37], "latch", "Latch", "LATCH",
                        "Capture a value when a trigger occurs",
                        0.1f, nullptr, latch_params, {}),
    metapatch_make_type(METAPATCH_SECTION_MOD, 38, metapatch_mod_type_codes[38], "min", "Minimum", "MIN",
                        "Keep the minimum of a value since a trigger",
                        0.1f, nullptr, min_params, {}),
    metapatch_make_type(METAPATCH_SECTION_MOD, 39, metapatch_mod_type_codes[39], "max", "Maximum", "MAX",
                        "Keep the maximum of a value since a trigger",
                        0.1f, nullptr, max_params, {}),
    metapatch_make_type(METAPATCH_SECTION_MOD, 40, metapatch_mod_type_codes[40], "compare", "Compare", "CMPR",
                        "Determine when the input value goes above or below a threshold",
                        0.1f, nullptr, compare_params, compare_dest),
    metapatch_make_type(METAPATCH_SECTION_MOD, 41, metapatch_mod_type_codes[41], "clamp", "Clamp", "CLAMP",
                        "Limit a value to an interval",
                        0.1f, nullptr, clamp_params, clamp_dest),
    metapatch_make_type(METAPATCH_SECTION_MOD, 42, metapatch_mod_type_codes[42], "wrap", "Wrap", "WRAP",
                        "Wrap a value around an interval",
                        0.1f, nullptr, wrap_params, wrap_dest),
    metapatch_make_type(METAPATCH_SECTION_MOD, 43, metapatch_mod_type_codes[43], "fold", "Fold", "FOLD",
                        "Fold a value inside an interval",
                        0.1f, nullptr, fold_params, fold_dest),
    metapatch_make_type(METAPATCH_SECTION_MOD, 44, metapatch_mod_type_codes[44], "lerp", "Interpolate", "LERP",
                        "Cross-fade between two values",
                        0.1f, nullptr, lerp_params, {}),
    metapatch_make_type(METAPATCH_SECTION_MOD, 45, metapatch_mod_type_codes[45], "morph", "Interpolate (4-point)", "LERP4",
                        "Interpolate between four points",
                        0.125f, nullptr, morph_params, morph_dest),
    metapatch_make_type(METAPATCH_SECTION_MOD, 46, metapatch_mod_type_codes[46], "calculate", "Calculate", "CALC",
                        "Perform successive operations on a series of values; e.g., min(I1+I2,I3)",
                        0.1f, nullptr, calculate_params, {}),
};

