// Builds the factory bank image from its human-readable source.
//
//   norva_factory_bank SOURCE OUTPUT.cpp          write the generated source
//   norva_factory_bank --check SOURCE OUTPUT.cpp  exit 1 if OUTPUT is stale
//
// The image is a plain "B" bank: 'B', 1, then for each of the 200 slots the
// record body (17-byte name field, 960 encoded module bytes). A byte whose
// parameter holds its catalogue default is stored as 0x80, as is every byte
// that holds no parameter; the reader turns both back into defaults. Every
// body is read back and compared with the patch it came from before anything
// is written.
#include "tools/common/factory_bank_source.h"

#include <cstdio>
#include <string>

using namespace norva::gen::bank_source;

int main(int argc, char** argv)
{
    bool check = argc == 4 && std::string(argv[1]) == "--check";
    if (argc != 3 && !check)
    {
        std::fprintf(stderr, "usage: %s [--check] SOURCE OUTPUT.cpp\n", argv[0]);
        return 2;
    }
    const std::string source_path = argv[check ? 2 : 1], output_path = argv[check ? 3 : 2];
    int listed = 0;
    if (check)
    {
        if (read_text(output_path) != generated_image_source(source_path, &listed))
        {
            std::fprintf(stderr, "%s is out of date: run tools/factory_bank on %s\n", output_path.c_str(),
                         source_path.c_str());
            return 1;
        }
        return 0;
    }
    if (!write_generated_image(source_path, output_path, &listed))
        fail(output_path, "cannot write");
    std::printf("%s: %d factory sounds, %d empty slots\n", output_path.c_str(), listed, METAPATCH_BANK_SIZE - listed);
    return 0;
}
