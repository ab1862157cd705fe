// Writes the JSON Schema of the export document, or with --import that of
// the import document, to standard output or to the file its last argument
// names. The committed doc/quelm-save.schema.json and
// doc/quelm-import.schema.json are its output; a test makes them again and
// compares.
#include <fstream>
#include <iostream>
#include <string>

#include "textmodes/schemas.h"

int main(int argc, char** argv) {
    int at = 1;
    const bool import = argc > at && std::string(argv[at]) == "--import";
    if (import) ++at;
    if (argc > at + 1 || (argc == at + 1 && argv[at][0] == '-')) {
        std::cerr << "usage: make_export_schema [--import] [FILE]\n";
        return 2;
    }
    const std::string schema = import ? importSchema() : exportSchema();
    if (argc == at) {
        std::cout << schema;
        return std::cout.flush() ? 0 : 1;
    }
    std::ofstream out(argv[at], std::ios::binary);
    out << schema;
    out.close();
    if (!out) {
        std::cerr << "make_export_schema: " << argv[at] << " could not be written\n";
        return 1;
    }
    return 0;
}
