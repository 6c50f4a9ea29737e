#pragma once

// What the history window's day view lists, as a test reads it.

#include "window/history_window.h"

#include <QListWidget>
#include <QStringList>

// The day view's items as "[x] A" for a task done, "[-] A (skipped)", "[ ] B" for one not done.
inline QStringList day_items(HistoryWindow *window)
{
    auto *list = window->findChild<QListWidget *>(QStringLiteral("day_list"));
    QStringList items;
    for (int i = 0; i < list->count(); ++i) {
        const Qt::CheckState state = list->item(i)->checkState();
        items.append((state == Qt::Checked            ? QStringLiteral("[x] ")
                      : state == Qt::PartiallyChecked ? QStringLiteral("[-] ")
                                                      : QStringLiteral("[ ] ")) +
                     list->item(i)->text());
    }
    return items;
}
