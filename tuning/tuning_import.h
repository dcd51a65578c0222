#pragma once
// Tuning file import without the user interface: which chosen files are
// imported together, the MIDI Tuning Standard dump scan, and the Scala pair
// (scale, mapping) turned into a slot table. Every path ends in a table with a
// name or in one alert sentence; nothing here throws.
#include "tuning/tuning_slot.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The first bulk tuning dump (F0 7E dev 08 01 ..., exactly 408 bytes) found in
// a byte stream read as MIDI. Keys marked 7F 7F 7F keep the plain 12-tone pitch.
struct synth_tuning_bulk_dump_t
{
    bool found = false;
    synth_tuning_table_t table{};
    char name[16] = {}; // the name field up to its first NUL, at most 15 bytes
};

synth_tuning_bulk_dump_t findTuningBulkDump(const uint8_t* bytes, size_t size);

enum class synth_tuning_file_kind_t : uint8_t { other, scale, mapping, dump };

// By the extension (from the last period on), in any letter case.
synth_tuning_file_kind_t synth_tuning_file_kind(std::string_view fileName);

// What a list of chosen files asks for, before any of them is read.
struct synth_tuning_file_plan_t
{
    enum Action : uint8_t { nothing, importDump, importScala, alert } action = nothing;
    int dump = -1, scale = -1, mapping = -1; // indices into the list, -1 for none
    const char* sentence = nullptr;           // the alert sentence, for action alert
};

synth_tuning_file_plan_t synth_tuning_plan_import(const std::vector<std::string>& fileNames);

// Files above this size are refused before they are read.
constexpr uint64_t synth_tuning_file_size_limit = 4u * 1024u * 1024u;

enum class synth_tuning_file_read_t : uint8_t { ok, unreadable, tooLarge };

// Reads the file at an index of the list whole into bytes.
using synth_tuning_file_reader_t = std::function<synth_tuning_file_read_t(size_t index, std::string& bytes)>;

struct synth_tuning_import_result_t
{
    enum Status : uint8_t { nothing, apply, alert } status = nothing;
    std::string sentence; // of the alert, whose title is "Import failed"
    std::string name;  // unfiltered: the slot writer filters and shortens it
    synth_tuning_table_t table{};
};

// One chosen file of the Scala pair as read.
struct synth_tuning_text_file_t
{
    std::string name; // file name with its extension
    synth_tuning_file_read_t read = synth_tuning_file_read_t::ok;
    std::string text;
};

// A scale, a mapping or both (a null pointer for the one not chosen).
synth_tuning_import_result_t synth_tuning_import_scala(const synth_tuning_text_file_t* scale,
                                                       const synth_tuning_text_file_t* mapping);

// The whole import of a list of chosen file names; reads only the files the
// plan takes, each at most once.
synth_tuning_import_result_t synth_tuning_import_files(const std::vector<std::string>& fileNames,
                                                       const synth_tuning_file_reader_t& read);

// The file name without its extension (the text before the last period).
std::string synth_tuning_file_stem(std::string_view fileName);
