#pragma once

#include "store/document.h"

#include <string>
#include <unordered_map>
#include <vector>

// Builds the document as the parser reads it. Members are appended in file order with a
// hash index per object, where the map's own insertion would search every earlier member
// (years of daily entries make that quadratic). A name that occurs twice keeps its last
// value at the place of its first occurrence.
class DocumentBuilder : public nlohmann::json_sax<Document> {
public:
    bool null() override { return add(nullptr); }
    bool boolean(bool value) override { return add(value); }
    bool number_integer(number_integer_t value) override { return add(value); }
    bool number_unsigned(number_unsigned_t value) override { return add(value); }
    bool number_float(number_float_t value, const string_t &) override { return add(value); }
    bool string(string_t &value) override { return add(std::move(value)); }
    bool binary(binary_t &value) override { return add(Document::binary(std::move(value))); }
    bool start_object(std::size_t) override { return open(Document::object()); }
    bool key(string_t &value) override
    {
        pending_key = std::move(value);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(Document::array()); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t position, const std::string &,
                     const nlohmann::detail::exception &error) override
    {
        failure = {error.id, error.what(), position};
        return false;
    }

    Document document;
    struct Failure {
        int id = 0;
        std::string what;
        size_t position = 0;
    } failure;

private:
    struct Open {
        Document *value;
        std::unordered_map<std::string, size_t> member_index; // objects only
    };

    bool open(Document &&container)
    {
        Document *placed = place(std::move(container));
        open_containers.push_back({placed, {}});
        return true;
    }
    bool close()
    {
        open_containers.pop_back();
        return true;
    }
    bool add(Document &&value)
    {
        place(std::move(value));
        return true;
    }

    // Puts a value where the parser stands. Containers above it do not grow until it is
    // closed, so the pointers kept to them stay valid.
    Document *place(Document &&value)
    {
        if (open_containers.empty()) {
            document = std::move(value);
            return &document;
        }
        Open &parent = open_containers.back();
        if (parent.value->is_array()) {
            auto &array = parent.value->get_ref<Document::array_t &>();
            array.push_back(std::move(value));
            return &array.back();
        }
        auto &object = parent.value->get_ref<Document::object_t &>();
        const auto [index, added] = parent.member_index.try_emplace(pending_key, object.size());
        if (!added) {
            Document &kept = object.begin()[index->second].second;
            kept = std::move(value);
            return &kept;
        }
        object.emplace_back(std::move(pending_key), std::move(value));
        return &object.back().second;
    }

    std::vector<Open> open_containers;
    std::string pending_key;
};
