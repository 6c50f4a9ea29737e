#include "store/decisions.h"

#include "store/sync/sync_state.h"

void note_decisions(Document &data, const Snapshot &before, const Rename &renamed, qint64 now,
                    const std::string &machine)
{
    if (!SyncState::member_writable(data))
        return;
    const SyncState before_decisions = SyncState::of(data);
    SyncState sync = before_decisions;
    const SyncState::Stamp stamp = sync.next_stamp(now, machine);
    const auto as_named_now = [&renamed](QStringList names) {
        for (QString &name : names) {
            if (renamed && name == renamed->first)
                name = renamed->second;
        }
        return names;
    };
    if (before.list) {
        QStringList was;
        for (const Json &name : before.list->items)
            was.append(QString::fromStdString(name.get<std::string>()));
        was = as_named_now(was);
        const QStringList now_listed = task_names(data);
        if (renamed)
            sync.task_renamed(renamed->first.toStdString(), renamed->second.toStdString(), stamp);
        for (const QString &name : now_listed) {
            if (!was.contains(name))
                sync.task_decided(name.toStdString(), true, stamp);
        }
        for (const QString &name : was) {
            if (!now_listed.contains(name))
                sync.task_decided(name.toStdString(), false, stamp);
        }
        QStringList kept_order, kept_now;
        for (const QString &name : was) {
            if (now_listed.contains(name))
                kept_order.append(name);
        }
        for (const QString &name : now_listed) {
            if (kept_order.contains(name))
                kept_now.append(name);
        }
        if (kept_order != kept_now)
            sync.order_decided(stamp);
    }
    for (const Snapshot::Entry &entry : before.days) {
        const QStringList was = as_named_now(entry.names.value_or(QStringList()));
        const QStringList now_done = done_on(data, entry.key);
        for (const QStringList *side : {&was, &now_done}) {
            const QStringList &other = side == &was ? now_done : was;
            for (const QString &name : *side) {
                if (!other.contains(name))
                    sync.mark_decided(entry.key, name.toStdString(), stamp);
            }
        }
    }
    SyncState undecided = before_decisions;
    undecided.next_stamp(now, machine);
    if (sync == undecided)
        return; // nothing decided: written again, or changed back as it was
    sync.settle(machine, now);
    sync.write_into(data);
}
