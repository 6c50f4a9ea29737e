// Bytes in, a document or a clear error out: the path every data file takes at start-up.
// Whatever loads must be checkable for shape and come back unchanged from its written form.

#include "store/document_store.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    QString loaded_error;
    const std::optional<Document> loaded = parse_document(bytes, &loaded_error);
    QString thorough_error;
    const std::optional<Document> thorough = parse_document_thoroughly(bytes, &thorough_error);
    if (loaded.has_value() != thorough.has_value())
        std::abort(); // the fast reader accepted what the thorough one refuses
    if (!loaded) {
        if (loaded_error.isEmpty() || loaded_error != thorough_error)
            std::abort(); // refused without a reason
        return 0;
    }
    if (written_form(*loaded) != written_form(*thorough))
        std::abort(); // the two readers read different values
    document_problem(*loaded, "2024-03-01");
    // A day written twice keeps the names of both; the library keeps the last value alone.
    const Json plain = Json::parse(bytes, nullptr, false);
    if (!plain.is_discarded() && loaded->days_read_twice().empty() && plain != loaded->to_json())
        std::abort(); // the document holds other values than the library's own reader reads

    const std::string written = written_form(*loaded);
    if (written != written_json(loaded->to_json()))
        std::abort(); // the compact days are written otherwise than the plain serializer would
    DocumentWriter writer;
    if (writer.written_form(*loaded) != written || writer.written_form(*loaded) != written)
        std::abort(); // the writer's buffer kept something of the first write
    for (const char c : written) {
        if ((c < 0x20 || c > 0x7e) && c != '\n')
            std::abort(); // the written form is printable ASCII
    }
    QString again_error;
    const std::optional<Document> again = parse_document(written, &again_error);
    if (!again || *again != *loaded)
        std::abort(); // what was read is not what is written back
    return 0;
}
