#include "tuning/tuning_import.h"

#include "base/midi_message.h"
#include "tuning/scala.h"

#include <cstring>

namespace
{
constexpr size_t kDumpLength = 408;
constexpr size_t kScanCapacity = 511;

const char* const kReadFailed = "Unable to read the file.";
const char* const kNotATuning = "The file is not a valid tuning file.";
const char* const kNoTuningData = "No valid tuning data found in the given files.";
const char* const kScaleFailed = "Unable to parse the SCL file.";
const char* const kMappingFailed = "Unable to parse the KBM file.";
const char* const kMappingMismatch = "The KBM file does not fit the SCL file: it maps more notes per octave than the scale has.";
const char* const kNoScalaData = "No valid Scala tuning data found in the given files.";

bool isBulkDump(const uint8_t* m, size_t length)
{
    return length == kDumpLength && m[0] == 0xF0 && m[1] == 0x7E && m[3] == 0x08 && m[4] == 0x01;
}

void decodeBulkDump(const uint8_t* m, synth_tuning_bulk_dump_t& out)
{
    out.found = true;
    out.table = synth_tuning_default_table;
    for (int k = 0; k < 128; ++k)
    {
        const uint8_t* key = m + 22 + 3 * k;
        if ((key[0] & 0x7F) == 0x7F && (key[1] & 0x7F) == 0x7F && (key[2] & 0x7F) == 0x7F)
            continue;
        out.table.note[k] = key[0] & 0x7F;
        out.table.fraction[k] = (uint16_t) (((key[1] & 0x7F) << 7) | (key[2] & 0x7F));
    }
    std::memset(out.name, 0, sizeof out.name);
    for (size_t i = 0; i < sizeof out.name - 1 && m[6 + i] != 0; ++i)
        out.name[i] = (char) m[6 + i];
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? (char) (c - 'A' + 'a') : c;
}

bool extensionIs(std::string_view name, std::string_view extension)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || name.size() - dot != extension.size())
        return false;
    for (size_t i = 0; i < extension.size(); ++i)
        if (lower(name[dot + i]) != extension[i])
            return false;
    return true;
}

synth_tuning_import_result_t alertResult(const char* sentence)
{
    synth_tuning_import_result_t r;
    r.status = synth_tuning_import_result_t::alert;
    r.sentence = sentence;
    return r;
}

// Parses one text of the pair; false (and no exception) when it does not parse.
template <typename Parsed, typename Parse>
bool parseQuietly(const std::string& text, Parsed& out, Parse parse)
{
    try
    {
        out = parse(text);
        return true;
    }
    catch (...)
    {
        // TuningError and anything else (memory): the import reports it.
        return false;
    }
}

// One file of the Scala pair: null with `parsed` set when its text parsed,
// null without it when the text is empty, else the alert sentence. A file that
// cannot be read is a failed import, not an empty text.
template <typename Parsed, typename Parse>
const char* takeText(const synth_tuning_text_file_t* file, const char* parseFailed, Parse parse, Parsed& out,
                     bool& parsed)
{
    parsed = false;
    if (file == nullptr)
        return nullptr;
    if (file->read == synth_tuning_file_read_t::tooLarge)
        return kReadFailed;
    if (file->read != synth_tuning_file_read_t::ok)
        return parseFailed;
    // Text editors may start a file with the UTF-8 byte order mark.
    const std::string_view bom = "\xEF\xBB\xBF";
    const std::string text = std::string_view(file->text).substr(0, 3) == bom ? file->text.substr(3) : file->text;
    if (text.empty())
        return nullptr;
    if (!parseQuietly(text, out, parse))
        return parseFailed;
    parsed = true;
    return nullptr;
}

synth_tuning_file_read_t readQuietly(const synth_tuning_file_reader_t& read, int index, std::string& bytes)
{
    try
    {
        return read((size_t) index, bytes);
    }
    catch (...)
    {
        bytes.clear();
        return synth_tuning_file_read_t::unreadable;
    }
}
} // namespace

synth_tuning_bulk_dump_t findTuningBulkDump(const uint8_t* bytes, size_t size)
{
    synth_tuning_bulk_dump_t result;
    if (bytes == nullptr)
        return result;
    uint8_t message[kScanCapacity];
    size_t length = 0;
    int expected = 0;
    for (size_t i = 0; i < size; ++i)
    {
        const uint8_t b = bytes[i];
        if (b >= 0xF8)
            continue; // real time, also inside system exclusive
        bool complete = false;
        if (b == 0xF7 && length > 0 && message[0] == 0xF0)
        {
            if (length == kScanCapacity)
            {
                // Longer than any dump: it ends here without taking the F7.
                length = 0;
                continue;
            }
            message[length++] = b;
            complete = true;
        }
        else if (b & 0x80)
        {
            message[0] = b;
            length = 1;
            expected = synth_midi_message_length(b);
            complete = expected == 1;
        }
        else
        {
            if (length == 0 || length == kScanCapacity)
                continue;
            message[length++] = b;
            complete = expected > 1 && length == (size_t) expected;
        }
        if (!complete)
            continue;
        if (isBulkDump(message, length))
        {
            decodeBulkDump(message, result);
            return result;
        }
        // A finished message is gone: a stray F7 cannot complete it again.
        length = 0;
    }
    return result;
}

synth_tuning_file_kind_t synth_tuning_file_kind(std::string_view fileName)
{
    if (extensionIs(fileName, ".scl"))
        return synth_tuning_file_kind_t::scale;
    if (extensionIs(fileName, ".kbm"))
        return synth_tuning_file_kind_t::mapping;
    if (extensionIs(fileName, ".syx"))
        return synth_tuning_file_kind_t::dump;
    return synth_tuning_file_kind_t::other;
}

std::string synth_tuning_file_stem(std::string_view fileName)
{
    const size_t dot = fileName.rfind('.');
    return std::string(fileName.substr(0, dot == std::string_view::npos ? fileName.size() : dot));
}

synth_tuning_file_plan_t synth_tuning_plan_import(const std::vector<std::string>& fileNames)
{
    synth_tuning_file_plan_t plan;
    const auto fail = [&plan](const char* sentence) {
        plan.action = synth_tuning_file_plan_t::alert;
        plan.sentence = sentence;
        return plan;
    };
    for (size_t i = 0; i < fileNames.size(); ++i)
    {
        switch (synth_tuning_file_kind(fileNames[i]))
        {
        case synth_tuning_file_kind_t::mapping:
            if (plan.mapping >= 0)
                return fail("Only one KBM file can be imported at a time.");
            if (plan.dump >= 0)
                return fail("KBM files cannot be imported with SYX files.");
            plan.mapping = (int) i;
            break;
        case synth_tuning_file_kind_t::scale:
            if (plan.scale >= 0)
                return fail("Only one SCL file can be imported at a time.");
            if (plan.dump >= 0)
                return fail("SCL files cannot be imported with SYX files.");
            plan.scale = (int) i;
            break;
        case synth_tuning_file_kind_t::dump:
            if (plan.dump >= 0)
                return fail("Only one SYX file can be imported at a time.");
            if (plan.scale >= 0 || plan.mapping >= 0)
                return fail("SYX files cannot be imported with other files.");
            plan.dump = (int) i;
            break;
        case synth_tuning_file_kind_t::other:
            break;
        }
    }
    if (fileNames.empty())
        plan.action = synth_tuning_file_plan_t::nothing;
    else if (plan.dump >= 0)
        plan.action = synth_tuning_file_plan_t::importDump;
    else if (plan.scale >= 0 || plan.mapping >= 0)
        plan.action = synth_tuning_file_plan_t::importScala;
    else
        return fail(kNoTuningData);
    return plan;
}

synth_tuning_import_result_t synth_tuning_import_scala(const synth_tuning_text_file_t* scale,
                                                       const synth_tuning_text_file_t* mapping)
{
    std::string name;
    Tunings::ScaleDefinition scaleDefinition;
    Tunings::KeyMapping keyMapping;
    bool haveScale = false, haveMapping = false;

    if (const char* failed = takeText(scale, kScaleFailed, Tunings::parseScale, scaleDefinition, haveScale))
        return alertResult(failed);
    if (const char* failed = takeText(mapping, kMappingFailed, Tunings::parseKeyMapping, keyMapping, haveMapping))
        return alertResult(failed);
    // The scale names the tuning; a mapping alone names it.
    if (haveScale)
        name = synth_tuning_file_stem(scale->name);
    else if (haveMapping)
        name = synth_tuning_file_stem(mapping->name);
    if (!haveScale && !haveMapping)
        return alertResult(kNoScalaData);

    // Both parsed on their own; a mapping whose octave is wider than the scale
    // is not a parse failure, and the user is told which pair does not fit.
    if (haveScale && haveMapping && keyMapping.octaveDegrees > scaleDefinition.count)
        return alertResult(kMappingMismatch);

    try
    {
        if (!haveScale)
            scaleDefinition = Tunings::parseScale(Tunings::defaultScaleText);
        if (!haveMapping)
            keyMapping = Tunings::makeDefaultKeyMapping();
        Tunings::TuningTable table = Tunings::computeTuningTable(scaleDefinition, keyMapping);
        Tunings::interpolateSkippedKeys(table);
        synth_tuning_import_result_t r;
        r.status = synth_tuning_import_result_t::apply;
        r.name = std::move(name);
        r.table = Tunings::makeSlotTable(table);
        return r;
    }
    catch (...)
    {
        // The pair parsed but does not combine (a reference the table cannot
        // reach): the mapping is at fault when there is one.
        return alertResult(haveMapping ? kMappingFailed : kScaleFailed);
    }
}

synth_tuning_import_result_t synth_tuning_import_files(const std::vector<std::string>& fileNames,
                                                       const synth_tuning_file_reader_t& read)
{
    const synth_tuning_file_plan_t plan = synth_tuning_plan_import(fileNames);
    switch (plan.action)
    {
    case synth_tuning_file_plan_t::nothing:
        return {};
    case synth_tuning_file_plan_t::alert:
        return alertResult(plan.sentence);
    case synth_tuning_file_plan_t::importDump:
    {
        std::string bytes;
        if (readQuietly(read, plan.dump, bytes) != synth_tuning_file_read_t::ok)
            return alertResult(kReadFailed);
        const synth_tuning_bulk_dump_t dump = findTuningBulkDump((const uint8_t*) bytes.data(), bytes.size());
        if (!dump.found)
            return alertResult(kNotATuning);
        synth_tuning_import_result_t r;
        r.status = synth_tuning_import_result_t::apply;
        r.name = dump.name;
        r.table = dump.table;
        return r;
    }
    case synth_tuning_file_plan_t::importScala:
        break;
    }
    synth_tuning_text_file_t scale, mapping;
    if (plan.scale >= 0)
    {
        scale.name = fileNames[(size_t) plan.scale];
        scale.read = readQuietly(read, plan.scale, scale.text);
    }
    if (plan.mapping >= 0)
    {
        mapping.name = fileNames[(size_t) plan.mapping];
        mapping.read = readQuietly(read, plan.mapping, mapping.text);
    }
    return synth_tuning_import_scala(plan.scale >= 0 ? &scale : nullptr, plan.mapping >= 0 ? &mapping : nullptr);
}
