// Writes the JSON Schema of the export document to standard output, or to
// the file its one argument names. The committed doc/quelm-save.schema.json
// is its output; a test makes it again and compares.
#include <fstream>
#include <iostream>

#include "textmodes/export_schema.h"

int main(int argc, char** argv) {
    if (argc > 2) {
        std::cerr << "usage: make_export_schema [FILE]\n";
        return 2;
    }
    const std::string schema = exportSchema();
    if (argc == 1) {
        std::cout << schema;
        return std::cout.flush() ? 0 : 1;
    }
    std::ofstream out(argv[1], std::ios::binary);
    out << schema;
    out.close();
    if (!out) {
        std::cerr << "make_export_schema: " << argv[1] << " could not be written\n";
        return 1;
    }
    return 0;
}
