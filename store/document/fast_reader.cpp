#include "store/document/fast_reader.h"

#include "store/document/document_builder.h"

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <unistd.h>

namespace {

// Whether decoding gave a UTF-16 surrogate (bytes ED A0..BF): the escape of an unpaired one,
// which this reader lets through and the thorough one rightly refuses.
bool holds_surrogate(std::string_view text)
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
    explicit FastReaderEvents(DocumentBuilder &target)
        : builder(target)
    {
    }

    bool Null() { return builder.null(); }
    bool Bool(bool value) { return builder.boolean(value); }
    // Numbers come as their text and are read as the thorough reader reads them, so that
    // both give every number the same value and type.
    bool RawNumber(const char *text, rapidjson::SizeType length, bool)
    {
        Json number;
        try {
            number = Json::parse(text, text + length);
        } catch (const nlohmann::json::exception &) {
            return false; // too large: the thorough reader says so
        }
        switch (number.type()) {
        case Json::value_t::number_integer:
            return builder.number_integer(number.get<Json::number_integer_t>());
        case Json::value_t::number_unsigned:
            return builder.number_unsigned(number.get<Json::number_unsigned_t>());
        case Json::value_t::number_float:
            return builder.number_float(number.get<Json::number_float_t>(), {});
        default:
            return false;
        }
    }
    bool String(const char *text, rapidjson::SizeType length, bool)
    {
        const std::string_view value(text, length);
        return !holds_surrogate(value) && builder.text(value);
    }
    bool Key(const char *text, rapidjson::SizeType length, bool)
    {
        const std::string_view value(text, length);
        return !holds_surrogate(value) && builder.key_text(value);
    }
    bool StartObject() { return builder.start_object(0); }
    bool EndObject(rapidjson::SizeType) { return builder.end_object(); }
    bool StartArray() { return builder.start_array(0); }
    bool EndArray(rapidjson::SizeType) { return builder.end_array(); }

private:
    DocumentBuilder &builder;
};

// A file read a piece at a time as the reader asks for characters, so that its text is never
// all in memory at once. The reader takes a NUL byte for the end of the text, so one is noted.
class DescriptorStream {
public:
    using Ch = char;

    explicit DescriptorStream(int opened)
        : fd(opened)
    {
        refill();
    }

    Ch Peek() const { return buffer[at]; }
    Ch Take()
    {
        const Ch c = buffer[at];
        if (at + 1 < filled)
            ++at;
        else if (!at_end)
            refill();
        return c;
    }
    size_t Tell() const { return consumed + at; }
    // Only reading in place writes to the stream, and this one is never read in place.
    Ch *PutBegin() { return nullptr; }
    void Put(Ch) {}
    void Flush() {}
    size_t PutEnd(Ch *) { return 0; }

    // Whether the reader saw all of the file as it is.
    bool read_whole() const { return !failed && !holds_nul; }

private:
    void refill()
    {
        consumed += filled;
        ssize_t count;
        do
            count = ::read(fd, buffer, sizeof buffer);
        while (count < 0 && errno == EINTR);
        at = 0;
        if (count <= 0) {
            failed = count < 0;
            at_end = true;
            buffer[0] = '\0'; // the reader's end of the text
            filled = 0;
            return;
        }
        filled = static_cast<size_t>(count);
        holds_nul = holds_nul || std::memchr(buffer, '\0', filled) != nullptr;
    }

    int fd;
    char buffer[65536];
    size_t filled = 0;
    size_t at = 0;
    size_t consumed = 0;
    bool at_end = false;
    bool failed = false;
    bool holds_nul = false;
};

template <typename Stream> std::optional<Document> read_stream(Stream &stream)
{
    DocumentBuilder builder;
    FastReaderEvents events(builder);
    rapidjson::Reader reader;
    constexpr unsigned flags =
        rapidjson::kParseValidateEncodingFlag | rapidjson::kParseNumbersAsStringsFlag;
    if (reader.Parse<flags>(stream, events).IsError())
        return std::nullopt;
    return builder.take_document();
}

} // namespace

std::optional<Document> read_fast(const std::string &bytes)
{
    if (bytes.find('\0') != std::string::npos)
        return std::nullopt;
    rapidjson::MemoryStream stream(bytes.data(), bytes.size());
    return read_stream(stream);
}

std::optional<Document> read_fast(int fd)
{
    DescriptorStream stream(fd);
    std::optional<Document> document = read_stream(stream);
    if (!stream.read_whole())
        return std::nullopt;
    return document;
}
