// Writes the demo save file of invented games. Usage: make_demo_save FILE
#include <cstdio>

#include "tools/demo_save.h"

int main(int argc, char** argv) {
    // A word beginning with '-' is taken for an option, not a file to write
    // over: `make_demo_save --help` must not leave a save file named --help.
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: make_demo_save FILE\n");
        return 2;
    }
    const SaveImage image = demo::demoImage();

    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    bool ok = std::fwrite(image.bytes.data(), 1, image.bytes.size(), out) == image.bytes.size();
    ok = std::fclose(out) == 0 && ok;
    if (!ok) {
        std::fprintf(stderr, "make_demo_save: could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
