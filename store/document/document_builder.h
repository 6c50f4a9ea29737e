#pragma once

#include "store/document/document.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Writing and comparing documents recurse once per level; deeper text is refused.
constexpr int max_nesting_depth = 256;

// Builds a document from a reader's events, in file order. Each object keeps a hash index of
// its members, where the ordered map's own insertion would search every earlier member. A
// name that occurs twice keeps its last value at the place of its first occurrence, except a
// day of "history": written twice as lists of names, it keeps the names of both, in the order
// of the first; written twice otherwise, the document is refused. The days of the top-level
// "history" object go straight into their compact form.
class DocumentBuilder : public nlohmann::json_sax<Json> {
public:
    // The events of the thorough reader.
    bool null() override { return add(nullptr); }
    bool boolean(bool value) override { return add(value); }
    bool number_integer(number_integer_t value) override { return add(value); }
    bool number_unsigned(number_unsigned_t value) override { return add(value); }
    bool number_float(number_float_t value, const string_t &) override { return add(value); }
    bool string(string_t &value) override { return text(value); }
    bool binary(binary_t &value) override { return add(Json::binary(std::move(value))); }
    bool start_object(std::size_t) override { return open(Json::object()); }
    bool key(string_t &value) override { return key_text(value); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(Json::array()); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t position, const std::string &,
                     const nlohmann::detail::exception &error) override
    {
        failure = {error.id, error.what(), position};
        return false;
    }

    // Strings and member names from readers that lend them for the moment.
    bool text(std::string_view value);
    bool key_text(std::string_view value);

    Document take_document() { return std::move(document); }

    struct Failure {
        int id = 0;
        std::string what;
        size_t position = 0;
    } failure;
    // A day written twice, not both times as a list of names; the document is refused.
    std::string day_written_twice;

private:
    enum class Container { Value, Days, DayNames };
    struct Open {
        Container kind;
        Json *value = nullptr;                                // Value
        std::unordered_map<std::string, size_t> member_index; // Value objects
        size_t day = 0;                                       // DayNames
        bool repeated = false; // DayNames: the day was read before, and its names are kept
    };

    bool open(Json &&container);
    bool close();
    bool add(Json &&value);
    Json *place(Json &&value);
    bool at_history_member() const;
    Document::Day &start_day(bool *repeated);
    bool refuse_repeated_day(const std::string &key);
    void day_names_to_value();

    Document document;
    std::vector<Open> open_containers;
    std::string pending_key;
    // The names of the day being read, given to it in one piece of the right size when it ends.
    std::vector<NameTable::Number> day_names;
    // Days normally come in order, and then a new one can't repeat an earlier one; the
    // index is made only once a key comes out of order.
    bool days_in_order = true;
    std::unordered_map<std::string, size_t> day_index;
};
