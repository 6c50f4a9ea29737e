#pragma once

#include "store/undo_history.h"

#include <QtGlobal>

#include <string>

// Notes what a change decided (marks and unmarks of the days it touched, tasks put on the list,
// taken off or renamed, a move), as it stands against `before`, in the document's times of
// decisions, made by `machine` at `now_ms`: the merge with other machines' versions goes by
// them. A renamed task's days are its own under the new name: only its list entry is decided.
void note_decisions(Document &document, const Snapshot &before, const Rename &renamed,
                    qint64 now_ms, const std::string &machine);
