// Replays a fuzz corpus through LLVMFuzzerTestOneInput without libFuzzer, so
// every fuzz target also runs as a plain test in builds made with g++.
// "-timeout=N" (as libFuzzer takes it) limits each input to N seconds: an
// input still running then fails the run, naming the input (a hang is a fault).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <signal.h>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
unsigned inputSeconds = 0;
char current[4096];

void timedOut(int)
{
    static const char message[] = "\ninput ran past its time limit: ";
    (void) !write(2, message, sizeof message - 1);
    (void) !write(2, current, strnlen(current, sizeof current));
    (void) !write(2, "\n", 1);
    _exit(1);
}
} // namespace

static int runFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Copy into an exactly sized heap block so ASan sees reads past the end.
    std::vector<uint8_t> data(bytes.begin(), bytes.end());
    std::snprintf(current, sizeof current, "%s", path.c_str());
    alarm(inputSeconds);
    LLVMFuzzerTestOneInput(data.empty() ? nullptr : data.data(), data.size());
    alarm(0);
    return 0;
}

int main(int argc, char** argv)
{
    int files = 0, failures = 0;
    signal(SIGALRM, timedOut);
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        if (option.rfind("-timeout=", 0) == 0)
        {
            inputSeconds = (unsigned) std::stoul(option.substr(9));
            continue;
        }
        std::filesystem::path arg(argv[i]);
        if (std::filesystem::is_directory(arg))
        {
            std::vector<std::filesystem::path> paths;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(arg))
                if (entry.is_regular_file())
                    paths.push_back(entry.path());
            std::sort(paths.begin(), paths.end());
            for (const auto& p : paths)
            {
                failures += runFile(p);
                ++files;
            }
        }
        else
        {
            failures += runFile(arg);
            ++files;
        }
    }
    std::printf("replayed %d corpus files\n", files);
    return failures == 0 && files > 0 ? 0 : 1;
}
