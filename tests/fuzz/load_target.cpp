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
    const LoadResult thorough = parse_document_thoroughly(bytes);
    if (loaded.document.has_value() != thorough.document.has_value())
        std::abort(); // the fast reader accepted what the thorough one refuses
    if (!loaded.document) {
        if (loaded.error.isEmpty() || loaded.error != thorough.error)
            std::abort(); // refused without a reason
        return 0;
    }
    if (written_form(*loaded.document) != written_form(*thorough.document))
        std::abort(); // the two readers read different values
    document_problem(*loaded.document, "2024-03-01");

    const std::string written = written_form(*loaded.document);
    DocumentWriter writer;
    if (writer.written_form(*loaded.document) != written ||
        writer.written_form(*loaded.document) != written)
        std::abort(); // the remembering writer writes something else
    for (const char c : written) {
        if ((c < 0x20 || c > 0x7e) && c != '\n')
            std::abort(); // the written form is printable ASCII
    }
    const LoadResult again = parse_document(written);
    if (!again.document || *again.document != *loaded.document)
        std::abort(); // what was read is not what is written back
    return 0;
}
