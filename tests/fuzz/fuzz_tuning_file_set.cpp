// Lists of chosen tuning files through the import rules: names, read results
// and contents all from the input. Nothing throws, every file is read at most
// once, an alert is one of the known sentences and an imported table stays
// in the slot's range.
//
// Input: records separated by 0x1E; each record is [kind][read][content...]:
// kind picks the name's extension, read the reader's answer (0 ok,
// 1 unreadable, 2 too large).
#include "tuning/tuning_import.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* const extensions[] = { ".scl", ".kbm", ".syx", ".SCL", ".Kbm", ".SYX", ".txt", "", ".scl.bak" };
    struct File
    {
        synth_tuning_file_read_t read;
        std::string content;
    };
    std::vector<std::string> names;
    std::vector<File> files;
    size_t i = 0;
    while (i < size && names.size() < 8)
    {
        size_t end = i;
        while (end < size && data[end] != 0x1E)
            ++end;
        const uint8_t kind = end > i ? data[i] : 0;
        const uint8_t read = end > i + 1 ? data[i + 1] : 0;
        const size_t from = end > i + 2 ? i + 2 : end;
        names.push_back("f" + std::to_string(names.size()) + extensions[kind % 9]);
        files.push_back({ (synth_tuning_file_read_t) (read % 3), std::string((const char*) data + from, end - from) });
        i = end + 1;
    }

    std::vector<int> reads(files.size(), 0);
    const synth_tuning_import_result_t r = synth_tuning_import_files(names, [&](size_t index, std::string& bytes) {
        if (index >= files.size() || ++reads[index] > 1)
            std::abort();
        bytes = files[index].content;
        return files[index].read;
    });

    static const char* const sentences[] = {
        "Only one KBM file can be imported at a time.",
        "KBM files cannot be imported with SYX files.",
        "Only one SCL file can be imported at a time.",
        "SCL files cannot be imported with SYX files.",
        "Only one SYX file can be imported at a time.",
        "SYX files cannot be imported with other files.",
        "Unable to read the file.",
        "The file is not a valid tuning file.",
        "No valid tuning data found in the given files.",
        "Unable to parse the SCL file.",
        "Unable to parse the KBM file.",
        "The KBM file does not fit the SCL file: it maps more notes per octave than the scale has.",
        "No valid Scala tuning data found in the given files.",
    };
    switch (r.status)
    {
    case synth_tuning_import_result_t::nothing:
        if (!names.empty())
            std::abort();
        break;
    case synth_tuning_import_result_t::alert:
    {
        bool known = false;
        for (const char* s : sentences)
            known = known || r.sentence == s;
        if (!known)
            std::abort();
        break;
    }
    case synth_tuning_import_result_t::apply:
        for (int k = 0; k < 128; ++k)
            if (r.table.note[k] > 127 || r.table.fraction[k] > 16383)
                std::abort();
        break;
    }
    return 0;
}
