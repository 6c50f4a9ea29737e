#include "store/known_versions.h"

#include <QRandomGenerator>

#include <cstdio>

namespace {

const std::string member = "revision";
// Changes saved while the other machine is out of reach, each a version: a day's worth or
// so. Beyond them a version written elsewhere is merged against the last one read here.
constexpr std::size_t limit = 32;

// The revision of `document`, if it has one in a form it could have been written in.
const Json *revision_of(const Document &document)
{
    const auto revision = document.members().find(member);
    if (revision == document.members().end() || !revision->is_object())
        return nullptr;
    const auto id = revision->find("id");
    return id != revision->end() && id->is_string() ? &*revision : nullptr;
}

// The ids of the versions `document` grew from, newest first: its own, then its ancestors'.
std::vector<std::string> lineage_of(const Document &document)
{
    std::vector<std::string> ids;
    const Json *revision = revision_of(document);
    if (!revision)
        return ids;
    ids.push_back(revision->at("id").get<std::string>());
    const auto ancestors = revision->find("ancestors");
    if (ancestors != revision->end() && ancestors->is_array())
        for (const Json &id : *ancestors)
            if (id.is_string())
                ids.push_back(id.get<std::string>());
    return ids;
}

std::string new_id()
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx",
                  static_cast<unsigned long long>(QRandomGenerator::system()->generate64()));
    return text;
}

} // namespace

bool KnownVersions::has_revision(const Document &document)
{
    return revision_of(document) != nullptr;
}

void KnownVersions::give_new_revision(Document &document, const Document &parent)
{
    std::vector<std::string> ancestors = lineage_of(parent);
    if (ancestors.size() > limit)
        ancestors.resize(limit);
    document.set_member(member, Json{{"id", new_id()}, {"ancestors", ancestors}});
}

void KnownVersions::take_revision(Document &into, const Document &from)
{
    const auto revision = from.members().find(member);
    if (revision != from.members().end())
        into.set_member(member, *revision);
    else if (into.members().contains(member))
        into.remove_member(member);
}

void KnownVersions::remember(const Document &document)
{
    const std::vector<std::string> lineage = lineage_of(document);
    if (lineage.empty() || find(lineage.front()))
        return;
    versions.emplace_back(lineage.front(), document);
    if (versions.size() > limit)
        versions.pop_front();
}

const Document *KnownVersions::ancestor_of(const Document &document) const
{
    for (const std::string &id : lineage_of(document))
        if (const Document *known = find(id))
            return known;
    return nullptr;
}

const Document *KnownVersions::find(const std::string &id) const
{
    for (auto version = versions.rbegin(); version != versions.rend(); ++version)
        if (version->first == id)
            return &version->second;
    return nullptr;
}
