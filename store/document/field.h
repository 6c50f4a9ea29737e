#pragma once

#include "store/document/document.h"

#include <span>
#include <string_view>

// A kind of value a member of fields holds (a day's note, a task's goal): its name in the
// member, and whether a value has its form.
struct Field {
    const char *name;
    bool (*valid)(const Json &value);
};

// The field of that name among `kinds`; none for a name no kind has (a later version's).
inline const Field *field_named(std::span<const Field> kinds, std::string_view name)
{
    for (const Field &field : kinds) {
        if (name == field.name)
            return &field;
    }
    return nullptr;
}
