// Bytes in, a document or a clear error out: the path every data file takes at start-up.
// Whatever loads must be checkable for shape and come back unchanged from its written form.

#include "store/document_store.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    const LoadResult loaded = parse_document(bytes);
    if (!loaded.document) {
        if (loaded.error.isEmpty())
            std::abort(); // refused without a reason
        return 0;
    }
    document_problem(*loaded.document, "2024-03-01");

    const std::string written = written_form(*loaded.document);
    for (const char c : written) {
        if ((c < 0x20 || c > 0x7e) && c != '\n')
            std::abort(); // the written form is printable ASCII
    }
    const LoadResult again = parse_document(written);
    if (!again.document || *again.document != *loaded.document)
        std::abort(); // what was read is not what is written back
    return 0;
}
