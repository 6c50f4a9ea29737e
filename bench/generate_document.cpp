// Writes a generated data file to standard output.
//   generate_document DAYS TASKS [SEED]      e.g. generate_document 3650 30 > tallyrow_data.json

#include "bench/document_generator.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: generate_document DAYS TASKS [SEED]\n");
        return 2;
    }
    const unsigned seed = argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 1;
    const std::string text =
        written_form(generated_document(std::atoi(argv[1]), std::atoi(argv[2]), seed));
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}
