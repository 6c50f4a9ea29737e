#pragma once

#include "store/document_store.h"

#include <string>

// Two documents of some size that a process saves in turn, so that a kill lands in the middle
// of writing one of them more often than not.
inline Document loop_document(int which)
{
    Document document = empty_document();
    for (int i = 0; i < 3000; ++i)
        document.items().push_back("Task " + std::to_string(i) + (which ? " b" : " a"));
    set_done_on(document, "2024-03-01", {which ? "Task 1 b" : "Task 1 a"});
    return document;
}
