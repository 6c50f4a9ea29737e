#pragma once

#include "store/document/document.h"

// Merges two versions of a document, `ours` and `theirs`, however far apart they are; the
// result stands in the order of `theirs`, the version in the file. What each side decided
// carries its time in the member "sync" (see SyncState), and the later decision wins:
//
// - a day's mark of a task: the later mark or unmark; a day either side has is in the result;
// - the list: the later add or removal of each task; a task renamed on one side is renamed on
//   the other, and the marks and periods the other gave it under its old name follow it;
//   the order is the one of the later move, with the tasks it lacks after them;
// - when each task was on the list: the periods of both sides, joined; of a task no longer on
//   the list only those that ended, so that its last day is the one it was taken off;
// - the member "sync" itself: the later stamp of each decision.
//
// Where neither side's decision carries a time (written by an older copy, or settled long ago)
// and they differ, `base`, when given, is what both last had: the side that changed it wins.
// Without a base, a mark or a task on either side is kept. Other members, and the order where
// no move carries a time: the side that changed them from `base`, or ours where both did;
// without a base, theirs.
//
// Days stand in their order, with ours that they lack after them. `now_ms` is this machine's
// clock, by which it believes what the sides settled (see SyncState::believed_at).
Document merged_document(const Document *base, const Document &ours, const Document &theirs,
                         qint64 now_ms);
