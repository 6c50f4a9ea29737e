#pragma once

#include "store/document/document.h"

// What each model of a member of the file (`DaysOff`, `DayDetails`, `TaskDetails`) has alike:
// it is found by its name, read from the member's value, and written only while the member is
// absent or an object, so that one a hand edit gave another form is left as it is. `Model`
// names its member `member_name` and reads it with `read`.
template <typename Model> struct MemberModel {
    static Model of(const Document &document)
    {
        const Json *member = member_of(document, Model::member_name);
        return member ? Model::read(*member) : Model();
    }
    static bool member_writable(const Document &document)
    {
        const Json *member = member_of(document, Model::member_name);
        return !member || member->is_object();
    }
    friend bool operator==(const MemberModel &, const MemberModel &) = default;
};
