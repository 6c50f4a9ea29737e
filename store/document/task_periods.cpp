/*
 * Works out on which days each task counted as listed, and keeps that record in step with the list
 * as tasks come, go, merge or change names. `of` builds it from the stored member, or from the
 * first recorded day where that gives nothing usable, then lets `joined` and `left` align it with
 * the list; `write_into` puts it back where it differs. The tasks stand in a vector with a hash
 * from name to place beside it, and the two must change together. Periods of a task are kept
 * sorted and apart, which lets the code look only at the first or last one.
 */
#include "store/document/task_periods.h"

#include <QSet>

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace {

// The tasks' order in the member means nothing: the merge keeps the one of the file taken in,
// and writing it anew in another would send the file back and forth between machines.
bool same_tasks_any_order(const Json &stored, const Json &periods)
{
    // Equal sizes let one pass the other way suffice: names in `periods` are unique, so finding
    // each of them in `stored` leaves no stored name over.
    if (!stored.is_object() || stored.size() != periods.size())
        return false;
    std::unordered_map<std::string_view, const Json *> by_name;
    for (const auto &[task, value] : stored.get_ref<const Json::object_t &>())
        by_name.emplace(task, &value);
    for (const auto &[task, value] : periods.get_ref<const Json::object_t &>()) {
        const auto found = by_name.find(task);
        if (found == by_name.end() || *found->second != value)
            return false;
    }
    return true;
}

// The earliest day of "history" up to today that holds a list of names; today when there is
// none.
QDate first_entry_day(const Document &document, const QDate &today)
{
    // Starting from today means a day in the future can't become the first one. The validity check
    // matters because an invalid QDate sorts before every real day.
    QDate first = today;
    for (const Document::Day &entry : document.days()) {
        const QDate day = date_of_key(entry.key);
        if (day.isValid() && !entry.other && day < first)
            first = day;
    }
    return first;
}

} // namespace

// Reads first and corrects afterwards: `joined` and `left` judge a task by its last period, so the
// stored ones must be in place before they run.
TaskPeriods TaskPeriods::of(const Document &document, const QDate &today)
{
    TaskPeriods periods;
    const QStringList listed = task_names(document);
    const Json *member = member_of(document, TaskPeriods::member_name);
    // Tasks whose entry holds no sound period are judged as in a file without the member.
    QSet<QString> worked_out;
    if (member && member->is_object()) {
        for (auto task = member->begin(); task != member->end(); ++task) {
            const QString name = QString::fromStdString(task.key());
            std::vector<Period> sound = read(task.value());
            if (sound.empty())
                worked_out.insert(name);
            else
                periods.task(name).periods = std::move(sound);
        }
    }
    const bool without_member = !member || !member->is_object();
    // The walk through all days is made only when some task may need its result. A listed task
    // merely absent from an object member isn't among these; it gets today from `joined`.
    if (without_member || !worked_out.isEmpty()) {
        const QDate first = first_entry_day(document, today);
        for (const QString &name : listed) {
            if (without_member || worked_out.contains(name)) {
                Task &task = periods.task(name);
                // A name listed twice gets its period once.
                if (task.periods.empty())
                    task.periods.push_back({first, {}});
            }
        }
    }
    const QSet<QString> on_list(listed.begin(), listed.end());
    for (const QString &name : listed)
        periods.joined(name, today);
    // Backwards, because `left` may erase the task and move those after it down one place; these
    // have been visited already.
    for (size_t i = periods.task_list.size(); i-- > 0;) {
        if (!on_list.contains(periods.task_list[i].name))
            periods.left(periods.task_list[i].name, today);
    }
    return periods;
}

std::vector<TaskPeriods::Period> TaskPeriods::read(const Json &value)
{
    std::vector<Period> periods;
    if (!value.is_array())
        return periods;
    // An invalid date where the member is missing or not a real day.
    const auto day_of = [](const Json &period, const char *name) {
        const auto found = period.find(name);
        return found != period.end() && found->is_string()
                   ? date_of_key(found->get_ref<const std::string &>())
                   : QDate();
    };
    for (const Json &period : value) {
        if (!period.is_object())
            continue;
        Period sound{day_of(period, "from"), {}};
        if (period.contains("until"))
            sound.until = day_of(period, "until");
        // An "until" that is present but no real day discards the period. Taken as missing, it
        // would turn an ended period into one still open.
        const bool until_sound =
            !period.contains("until") || (sound.until.isValid() && sound.from <= sound.until);
        if (sound.from.isValid() && until_sound)
            periods.push_back(sound);
    }
    // Overlapping periods, as a hand edit may leave, still count a task once a day.
    return united(std::move(periods));
}

bool TaskPeriods::member_writable(const Document &document)
{
    const Json *member = member_of(document, TaskPeriods::member_name);
    return !member || member->is_object();
}

Json TaskPeriods::to_json() const
{
    Json member = Json::object();
    // Each name once: appended without the ordered object's search for it.
    auto &tasks = member.get_ref<Json::object_t &>();
    tasks.reserve(task_list.size());
    for (const Task &task : task_list)
        tasks.emplace_back(task.name.toStdString(), written(task.periods));
    return member;
}

Json TaskPeriods::written(const std::vector<Period> &periods)
{
    Json list = Json::array();
    for (const Period &period : periods) {
        Json one = Json::object();
        one["from"] = day_key(period.from);
        // Leaving "until" out is what marks the period as open when it is read again.
        if (period.until.isValid())
            one["until"] = day_key(period.until);
        list.push_back(std::move(one));
    }
    return list;
}

// A name not known yet gets a task here, and the last line then gives it its first period, so none
// is left without one.
void TaskPeriods::joined(const QString &name, const QDate &today)
{
    std::vector<Period> &periods = task(name).periods;
    if (!periods.empty()) {
        Period &last = periods.back();
        if (!last.until.isValid()) {
            if (last.from > today.addDays(1)) // see `of`
                last.from = today;
            return;
        }
        // Taken off and put back within a day: one period, not two that touch.
        if (last.until >= today.addDays(-1)) {
            last.until = QDate();
            return;
        }
    }
    periods.push_back({today, {}});
}

void TaskPeriods::left(const QString &name, const QDate &today)
{
    Task *left_task = find(name);
    if (!left_task || left_task->periods.empty() || left_task->periods.back().until.isValid())
        return;
    Period &last = left_task->periods.back();
    // With today 10 March, a period from 1 March ends on the 9th. One from the 10th would end
    // before it began, so it is removed instead.
    if (last.from < today) {
        last.until = today.addDays(-1);
        return;
    }
    // On the list at no day's end.
    left_task->periods.pop_back();
    if (left_task->periods.empty())
        erase(left_task);
}

void TaskPeriods::renamed(const QString &from, const QString &to)
{
    Task *renamed_task = find(from);
    if (!renamed_task || from == to)
        return;
    Task *earlier = find(to);
    if (!earlier) {
        // A plain change of name keeps the task's place in the vector; only the hash key moves.
        places.insert(to, places.take(from));
        renamed_task->name = to;
        return;
    }
    std::vector<Period> all = earlier->periods;
    all.insert(all.end(), renamed_task->periods.begin(), renamed_task->periods.end());
    earlier->periods = united(std::move(all));
    // Comes last: erasing shifts the tasks behind it, and `earlier` might then point at another
    // one.
    erase(renamed_task);
}

QStringList TaskPeriods::tasks_on(const QDate &day, const QStringList &list) const
{
    const auto listed_on = [&day](const Task &task) {
        return std::any_of(task.periods.begin(), task.periods.end(),
                           [&day](const Period &period) { return period.covers(day); });
    };
    QStringList listed;
    QSet<QString> taken;
    for (const QString &name : list) {
        const auto place = places.constFind(name);
        // `taken` both drops repeats within `list` and keeps the second loop from adding the same
        // task again.
        if (place != places.cend() && listed_on(task_list[*place]) && !taken.contains(name)) {
            taken.insert(name);
            listed.append(name);
        }
    }
    for (const Task &task : task_list) {
        if (!taken.contains(task.name) && listed_on(task))
            listed.append(task.name);
    }
    return listed;
}

void TaskPeriods::begin_earlier(const QDate &first, const QDate &earlier)
{
    for (Task &task : task_list) {
        // The front period is the earliest, so no later one needs a look. With `earlier` before
        // `first` the order still holds without sorting.
        if (!task.periods.empty() && task.periods.front().from == first)
            task.periods.front().from = earlier;
    }
}

std::vector<TaskPeriods::Period> TaskPeriods::united(std::vector<Period> periods)
{
    std::sort(periods.begin(), periods.end(),
              [](const Period &a, const Period &b) { return a.from < b.from; });
    std::vector<Period> merged;
    for (const Period &period : periods) {
        if (!merged.empty()) {
            Period &last = merged.back();
            // Sorted by first day, whatever follows an open period lies within it.
            if (!last.until.isValid())
                continue;
            // The added day joins periods that only touch: 1 to 5 March and 6 to 9 March become 1
            // to 9 March, while 1 to 5 and 7 to 9 stay two.
            if (period.from <= last.until.addDays(1)) {
                // A period inside the last one must not shorten it: 1 to 9 March with 3 to 5 March
                // still ends on the 9th.
                if (!period.until.isValid() || period.until > last.until)
                    last.until = period.until;
                continue;
            }
        }
        merged.push_back(period);
    }
    return merged;
}

QDate TaskPeriods::first_recorded_day(const Document &document, const QDate &today) const
{
    const QDate first_listed = first_day();
    const QDate first_entry = first_entry_day(document, today);
    // Without the check an invalid day would win the comparison, as it sorts before real ones.
    return first_listed.isValid() ? std::min(first_entry, first_listed) : first_entry;
}

QDate TaskPeriods::first_day() const
{
    QDate first;
    for (const Task &listed : task_list) {
        if (!listed.periods.empty() && (!first.isValid() || listed.periods.front().from < first))
            first = listed.periods.front().from;
    }
    return first;
}

// The pointer holds only until a task is added or erased, since either may move the vector's
// elements.
TaskPeriods::Task *TaskPeriods::find(const QString &name)
{
    const auto place = places.constFind(name);
    return place == places.cend() ? nullptr : &task_list[*place];
}

TaskPeriods::Task &TaskPeriods::task(const QString &name)
{
    if (Task *found = find(name))
        return *found;
    // The size before appending is the place the new task will have.
    places.insert(name, task_list.size());
    return task_list.emplace_back(Task{name, {}});
}

void TaskPeriods::erase(Task *task)
{
    const size_t place = static_cast<size_t>(task - task_list.data());
    // Done while `task` still points at the erased name; after the next step it would be another
    // task or past the end.
    places.remove(task->name);
    task_list.erase(task_list.begin() + static_cast<std::ptrdiff_t>(place));
    // Erasing place 1 of four tasks moves places 2 and 3 to 1 and 2, and the hash has to follow.
    for (size_t i = place; i < task_list.size(); ++i)
        places[task_list[i].name] = i;
}

void TaskPeriods::write_into(Document &document) const
{
    if (!member_writable(document))
        return;
    Json member = to_json();
    const Json &members = document.members();
    const auto stored = members.find(member_name);
    // With no member stored and no tasks, nothing is written, so the document doesn't gain an
    // empty member.
    if (stored == members.end() ? !member.empty() : !same_tasks_any_order(*stored, member))
        document.set_member(member_name, std::move(member));
}

void TaskPeriods::include(const QString &name, const Period &period)
{
    std::vector<Period> &periods = task(name).periods;
    periods.push_back(period);
    periods = united(std::move(periods));
}
