#pragma once

#include "store/document.h"

// Merges two changed copies of a document: `ours` (in memory) and `theirs` (on disk, written by
// another copy of the program), both changed since `base` (the last content both had). What
// either side changed since `base` is kept:
//
// - a day's marks: a name added on either side is in the result, a name taken out on either
//   side is not, the rest stands as both have it; a day either side added is in the result;
// - the list: a side that did not change it takes the other's; where both did, the tasks added
//   on either side are in it, a task removed on either side is not, in our order (we are the
//   side saving, so ours is the later change), with their new tasks after ours;
// - when each task was on the list: each task's periods on both sides, joined, so that its
//   first day is the earlier of the two;
// - every other member: theirs, unless ours changed it.
//
// Days stand in their order, with ours that they lack after them.
Document merged_document(const Document &base, const Document &ours, const Document &theirs);

// The same where there is no base: a conflict copy beside the data file. A mark present in
// either copy is kept, a task on either list is kept.
Document united_document(const Document &ours, const Document &theirs);
