#pragma once

#include "store/document.h"

#include <deque>
#include <string>
#include <vector>

// The versions of the document that this copy has read or written, by the revision each
// carries in its member "revision" ({"id": ..., "ancestors": [the ids it grew from, newest
// first]}), so that a version written elsewhere is merged against the newest version it grew
// from that is known here: what both sides last had in common. Merged against the last version
// read here instead, a task removed on one machine while the other was offline would come back.
class KnownVersions {
public:
    static bool has_revision(const Document &document);
    // Gives `document` a revision of its own, grown from the one of `parent`.
    static void give_new_revision(Document &document, const Document &parent);
    // Makes the revision of `into` the one of `from`, or none.
    static void take_revision(Document &into, const Document &from);

    void remember(const Document &document);
    // The newest known version `document` grew from: the version of its own revision (as
    // written, or as a program that keeps no revisions then edited it), else its newest known
    // ancestor; null when none is known.
    const Document *ancestor_of(const Document &document) const;

private:
    const Document *find(const std::string &id) const;

    std::deque<std::pair<std::string, Document>> versions; // the oldest first
};
