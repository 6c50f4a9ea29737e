#pragma once

#include "store/document/document.h"

#include <utility>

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
    // Makes `member` the member's value where it differs; takes it out once nothing is left in
    // it.
    static void put_member(Document &document, Json member)
    {
        const Json *stored = member_of(document, Model::member_name);
        if (member.empty()) {
            if (stored)
                document.remove_member(Model::member_name);
        } else if (!stored || *stored != member) {
            document.set_member(Model::member_name, std::move(member));
        }
    }
    friend bool operator==(const MemberModel &, const MemberModel &) = default;
};
