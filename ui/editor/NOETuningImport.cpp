#include "ui/editor/NOETuningImport.h"

#include "ui/editor/NOEPatchFiles.h"

namespace NOETuningImport
{
std::unique_ptr<juce::FileChooser> createChooser()
{
    // Where the patch and bank choosers start too (JUCE's own start, with no
    // folder given, is the working folder).
    return std::make_unique<juce::FileChooser>(chooserTitle, noeNextChooserFolder(), chooserPatterns);
}

synth_tuning_file_read_t readFile(const juce::File& file, std::string& bytes)
{
    bytes.clear();
    if (!file.existsAsFile())
        return synth_tuning_file_read_t::unreadable;
    if ((uint64_t) juce::jmax<juce::int64>(0, file.getSize()) > synth_tuning_file_size_limit)
        return synth_tuning_file_read_t::tooLarge;
    juce::FileInputStream in(file);
    if (!in.openedOk())
        return synth_tuning_file_read_t::unreadable;
    char chunk[16384];
    for (;;)
    {
        const int n = in.read(chunk, (int) sizeof chunk);
        if (n < 0)
            return synth_tuning_file_read_t::unreadable;
        if (n == 0)
            break;
        if (bytes.size() + (size_t) n > synth_tuning_file_size_limit)
        {
            bytes.clear();
            return synth_tuning_file_read_t::tooLarge;
        }
        bytes.append(chunk, (size_t) n);
    }
    return synth_tuning_file_read_t::ok;
}

synth_tuning_import_result_t importFiles(const juce::Array<juce::File>& files)
{
    std::vector<std::string> names;
    for (const juce::File& f : files)
        names.push_back(f.getFileName().toStdString());
    return synth_tuning_import_files(names, [&files](size_t index, std::string& bytes) {
        return readFile(files[(int) index], bytes);
    });
}
} // namespace NOETuningImport
