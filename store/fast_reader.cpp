#include "store/fast_reader.h"

#include "store/document_builder.h"

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

namespace {

// Whether decoding gave a UTF-16 surrogate (bytes ED A0..BF): the escape of an unpaired one,
// which this reader lets through and the thorough one rightly refuses.
bool holds_surrogate(const std::string &text)
{
    for (size_t at = text.find('\xed'); at != std::string::npos; at = text.find('\xed', at + 1)) {
        if (at + 1 < text.size() && (static_cast<unsigned char>(text[at + 1]) & 0xe0) == 0xa0)
            return true;
    }
    return false;
}

// RapidJSON's reader, which is many times faster, feeding the same builder. It is only
// trusted with input free of NUL bytes, which it would take for the end of the text.
class FastReaderEvents : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, FastReaderEvents> {
public:
    explicit FastReaderEvents(DocumentBuilder &builder)
        : builder(builder)
    {
    }

    bool Null() { return builder.null(); }
    bool Bool(bool value) { return builder.boolean(value); }
    // Numbers come as their text and are read as the thorough reader reads them, so that
    // both give every number the same value and type.
    bool RawNumber(const char *text, rapidjson::SizeType length, bool)
    {
        Document number;
        try {
            number = Document::parse(text, text + length);
        } catch (const nlohmann::json::exception &) {
            return false; // too large: the thorough reader says so
        }
        switch (number.type()) {
        case Document::value_t::number_integer:
            return builder.number_integer(number.get<Document::number_integer_t>());
        case Document::value_t::number_unsigned:
            return builder.number_unsigned(number.get<Document::number_unsigned_t>());
        case Document::value_t::number_float:
            return builder.number_float(number.get<Document::number_float_t>(), {});
        default:
            return false;
        }
    }
    bool String(const char *text, rapidjson::SizeType length, bool)
    {
        std::string value(text, length);
        return !holds_surrogate(value) && builder.string(value);
    }
    bool Key(const char *text, rapidjson::SizeType length, bool)
    {
        std::string value(text, length);
        return !holds_surrogate(value) && builder.key(value);
    }
    bool StartObject() { return builder.start_object(0); }
    bool EndObject(rapidjson::SizeType) { return builder.end_object(); }
    bool StartArray() { return builder.start_array(0); }
    bool EndArray(rapidjson::SizeType) { return builder.end_array(); }

private:
    DocumentBuilder &builder;
};

} // namespace

std::optional<Document> read_fast(const std::string &bytes)
{
    if (bytes.find('\0') != std::string::npos)
        return std::nullopt;
    DocumentBuilder builder;
    FastReaderEvents events(builder);
    rapidjson::Reader reader;
    rapidjson::MemoryStream stream(bytes.data(), bytes.size());
    constexpr unsigned flags =
        rapidjson::kParseValidateEncodingFlag | rapidjson::kParseNumbersAsStringsFlag;
    if (reader.Parse<flags>(stream, events).IsError())
        return std::nullopt;
    return std::move(builder.document);
}
