#!/usr/bin/env python3
"""Plants faults in the code one at a time and says which tests catch each.

Each fault replaces one piece of code that occurs exactly once. The tree is built in
build-faults/ (configured on first use), the tests run (all but the install and package tests,
which test the scripts), and the file is put back, also when the run is interrupted.

    tests/plant_faults.py            # every fault; a Markdown table on stdout
    tests/plant_faults.py 3 7        # faults 3 and 7 only
"""

import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build-faults")

# (file, code as it stands, code with the fault, what the fault does)
FAULTS = [
    ("store/day_marks.cpp",
     "if (!listed.contains(name) && !written.contains(name)) {",
     "if (false) {",
     "today's entry drops the marks of tasks removed today"),
    ("store/day_marks.cpp",
     "    if (marked.remove(name))\n        return false;\n",
     "    marked.remove(name);\n",
     "a flip never unmarks"),
    ("store/daily_record.cpp",
     "    if (changed != &DailyRecord::marks_changed) // those keep today's marks themselves\n        read_marks();",
     "    if (false) // those keep today's marks themselves\n        read_marks();",
     "a task added back does not show today's mark"),
    ("store/daily_record.cpp",
     "if (day_turn_held && day_turn_held()) {",
     "if (false) {",
     "a new day does not wait for an open dialog"),
    ("store/daily_record.cpp",
     "bool DailyRecord::clear_today()\n{\n    turn_to_current_day();",
     "bool DailyRecord::clear_today()\n{",
     "Clear All clears the day shown, not the current one"),
    ("store/daily_record.cpp",
     "    if (unsaved_change)\n        emit save_failed(reason);",
     "",
     "a failed save is not told"),
    ("store/daily_record.cpp",
     "if (lock && !lock->keep_held(reason))",
     "if (false)",
     "saves go on while a copy started after the lock file was pulled away holds it"),
    ("store/day_marks.cpp",
     "    if (day_key(day).size() != 10)\n",
     "    if (false)\n",
     "a date beyond 9999 writes under an empty key"),
    ("store/history.cpp",
     "        std::sort(days.begin(), days.end());",
     "        (void)days;",
     "days read out of order are not sorted"),
    ("store/document/document.cpp",
     "if (key.size() != 10 ||",
     "if (key.size() < 10 ||",
     "a key that only begins like a day is taken for one"),
    ("store/history.cpp",
     "if (days.back() <= today && bridged(days.back(), today))",
     "if (days.back() == today)",
     "the current streak ends when today is not done yet"),
    ("store/day_watcher.cpp",
     "return static_cast<int>(std::min(left, longest_wait));",
     "return static_cast<int>(left);",
     "the wait for the next day loses its cap"),
    ("store/document/document_builder.cpp",
     "if (std::find(day.names.begin(), day.names.end(), name) == day.names.end())",
     "if (false)",
     "a day written twice keeps only its first list"),
    ("store/disk/data_file.cpp",
     "if (status.st_size > largest_readable_file)",
     "if (false)",
     "a huge file is read into memory"),
    ("store/disk/instance_lock.cpp",
     "    const bool alive = number && pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);",
     "    const bool alive = number && pid > 0;",
     "a dead copy's process number is named as the one running"),
    ("store/task_name.cpp",
     "u == 0x00A0 ||",
     "",
     "a no-break space is not trimmed"),
    ("window/task_list.cpp",
     "defer(10, [this, shown_fraction] { list_view->move_to_fraction(shown_fraction); });",
     "defer(10, [this] { list_view->move_to_fraction(0); });",
     "a rebuild loses the view's place"),
    ("window/task_list.cpp",
     "        if (TaskRow *row = row_of.value(*previous))\n            row->set_selected(false);",
     "",
     "selecting another task leaves the old one highlighted"),
    ("window/main_window.cpp",
     "static_cast<double>(done) / total);",
     "static_cast<double>(done) / (total + 1));",
     "the progress bar is drawn short"),
    ("window/main_window.cpp",
     "record->tasks(), record->marked_tasks()));",
     "record->tasks(), record->done_today()));",
     "the report counts tasks no longer on the list"),
    ("window/record_warnings.cpp",
     "        if (answer == QMessageBox::Discard)\n            return true;",
     "        if (answer == QMessageBox::Discard)\n            return false;",
     "Discard keeps the window open"),
    ("window/history_window.cpp",
     "    if (shown_day == today)\n        show_day(today);",
     "",
     "a flip does not refresh the day shown"),
    ("window/history_window.cpp",
     "show_year(year() == 0 ? today.year() : year());",
     "show_year(today.year());",
     "a change jumps back to this year"),
    ("window/year_map.cpp",
     "    if (done >= total)\n        return 4;",
     "    if (4 * done >= 3 * total)\n        return 4;",
     "a day with three quarters done is painted in the top colour"),
    ("store/document/task_periods.cpp",
     "        last.until = today.addDays(-1);",
     "        last.until = today;",
     "a task removed today still counts today"),
    ("store/history.cpp",
     "[this, &day](int number) { return listed_on(number, day); }",
     "[](int) { return true; }",
     "a day counts done tasks that were not on its list"),
    ("store/history.cpp",
     "    if (day < first_tracked)\n        return DayKind::NotTracked;",
     "",
     "days before the first recorded are judged as missed"),
    ("store/record_edits.cpp",
     "    periods.renamed(name, new_name);\n",
     "",
     "a rename loses the task's periods on the list"),
    ("store/undo_history.cpp",
     "            document.remove_day(entry.key);",
     "            ;",
     "an undo leaves the entry it should take away"),
    ("store/record_edits.cpp",
     "set_done_on(data, key, in_order_of(listed, names));",
     "set_done_on(data, key, in_order_of(names, names));",
     "a past day's mark is not put in list order"),
    ("store/record_edits.cpp",
     "        periods.begin_earlier(first, day);\n",
     "",
     "a day before the first recorded stays not tracked when marked"),
    ("window/day_view.cpp",
     "        day_list->setCurrentRow(std::min(current_row, day_list->count() - 1));",
     "        day_list->setCurrentRow(std::min(current_row, day_list->count() - 1) * 0);",
     "a mark set from the keys loses the row"),
    ("window/history_window.cpp",
     "        if (year() == old_today.year())\n            map->show_year(today.year(), *history);",
     "",
     "the history window stays on the old year after midnight"),
    ("window/year_map.cpp",
     "    setTabKeyNavigation(false);",
     "",
     "Tab goes round the map's days and never leaves it"),
    ("window/task_figures_table.cpp",
     "        horizontalHeaderItem(column)->setData(Qt::InitialSortOrderRole, Qt::DescendingOrder);",
     "        horizontalHeaderItem(column)->setData(Qt::InitialSortOrderRole, Qt::AscendingOrder);",
     "a count sorts smallest first"),
    ("window/main_window.cpp",
     "        task_list->select(trim_task_name(dialog.typed_name()));",
     "        ;",
     "the selection does not follow a renamed task"),
    ("window/main_window.cpp",
     "    connect(record, &DailyRecord::list_changed, this, &MainWindow::forget_selection_of_gone_task);",
     "",
     "an undo leaves a task that is gone selected"),
    ("store/sync/shared_file.cpp",
     "    Document merged = merged_document(&base, ours, *theirs);",
     "    Document merged = *theirs;",
     "a save after a change on disk drops the change made here"),
    ("store/sync/shared_file.cpp",
     "    if (!save_data(path, document, writer, reason, &known_stamp, &merged_from))",
     "    if (!save_data(path, document, writer, reason, nullptr, &merged_from))",
     "the program's own saves are taken for changes made elsewhere"),
    ("store/sync/shared_file.cpp",
     "        if (QFile::rename(copy, target))",
     "        if (!target.isEmpty())",
     "a merged conflict copy is left in the synced folder"),
    ("store/disk/instance_lock.cpp",
     "    , lock_path(QDir(lock_folder).filePath(lock_name_of(resolved_data_file(locked_file))))",
     "    , lock_path(resolved_data_file(locked_file) + QStringLiteral(\".lock\"))",
     "the lock stands beside the data file, where a sync tool carries it"),
    ("store/disk/instance_lock.cpp",
     "    if (older_copy_running(error)) {",
     "    if (false) {",
     "a running copy of 1.0 no longer keeps a new copy off"),
    ("window/rename_dialog.cpp",
     "    if (refusal.isEmpty()) {",
     "    if (true) {",
     "the rename dialog closes on a name it can't take"),
    ('store/sync/sync_state.cpp',
     '            keep_later(kept[key], stamp);',
     '            kept[key] = std::min(kept[key].empty() ? stamp : kept[key], stamp);',
     "the merge keeps the earlier of two marks' times"),
    ('store/sync/merge.cpp',
     '        return in_ours == holds(*in_base, name) ? in_theirs : in_ours;\n    return true;',
     '        return in_ours == holds(*in_base, name) ? in_theirs : in_ours;\n    return in_theirs;',
     "without times or a base, a conflict copy's marks and tasks are dropped"),
    ('store/sync/merge.cpp',
     '        if (!holds(listed, task) &&',
     '        if (false &&',
     'a task off the merged list keeps a period left open on the side that never heard of the removal'),
    ('store/sync/sync_state.cpp',
     '        if (heard != side.renames.end() && heard->second.stamp >= rename.stamp)',
     '        if (heard == side.renames.end() && false)',
     'a side that has heard of a rename has its new task of the old name renamed too'),
    ('store/sync/sync_state.cpp',
     "    follow_renames({{from, to}}); // the task's marks were decided under its old name",
     '',
     "a rename leaves its task's times of marks under the old name"),
    ('store/sync/sync_state.cpp',
     '    if (stored && !last)',
     '    if (false)',
     '"sync" stays where it was, not last'),
    ('store/sync/sync_state.cpp',
     '    Stamp settled = stamp_at(now - std::min(now, time_at_ms(settle_after_ms)), "00000000");',
     '    Stamp settled = stamp_at(now, "ffffffff");',
     'times are settled at once, without the month of grace'),
    ('store/decisions.cpp',
     '            sync.order_decided(stamp);',
     '            (void)stamp;',
     'a move is not stamped'),
    ('store/sync/shared_file.cpp',
     '    *changed = before && (!(ours == *before) || !(ours == base));',
     '    *changed = before && !(ours == *before);',
     'a conflict copy that adds nothing to the data but the file lacks it is not saved'),
    ('store/day_left.cpp',
     '        if (listed.contains(name))\n            continue;',
     '',
     'the reminder counts a name listed twice twice'),
    ('window/desktop_setup.cpp',
     '    QFile::remove(timer_file());\n    QFile::remove(service_file());\n    systemctl({QStringLiteral("daemon-reload")}, &ignored);',
     '    systemctl({QStringLiteral("daemon-reload")}, &ignored);',
     'a reminder that fails leaves its timer file'),
    ('main/main.cpp',
     '    if (WindowRaiser::ask_running_copy_to_remind(lock.lock_name()))\n        return 0;',
     '    WindowRaiser::ask_running_copy_to_remind(lock.lock_name());',
     "the timer's process reminds too while the program runs"),
    ('store/document/document.cpp',
     '            if (a.name_table.text(x.names[n]) != b.name_table.text(y.names[n]))',
     '            if (false)',
     'two documents with the same number of names a day compare equal'),
    # Days off, skips and weekdays.
    ('store/history.cpp',
     '        run = i > 0 && bridged(days[i - 1], days[i]) ? run + 1 : 1;',
     '        run = i > 0 && days[i - 1].addDays(1) == days[i] ? run + 1 : 1;',
     'a streak does not run across days not due'),
    ('store/history.cpp',
     '        if (listed_on(number, day) && !due_on(number, day) && !done_by(number, day))',
     '        if (listed_on(number, day) && !due_on(number, day))',
     'a task done though skipped is not counted as due'),
    ('store/document/days_off.cpp',
     '        if (schedule.from > key)\n            break;',
     '        if (schedule.from >= key)\n            break;',
     'weekdays set today apply from tomorrow'),
    ('store/record_edits.cpp',
     '            if (names.removeAll(name) > 0)\n',
     '            if (false)\n',
     'skipping a task done leaves it done'),
    ('store/daily_record.cpp',
     '            if (today_marks.flip(name))\n                edits.unskip(day, name);',
     '            if (today_marks.flip(name))\n                edits.unskip(day.addDays(1), name);',
     'marking today a task skipped today keeps it skipped'),
    ('store/sync/merge.cpp',
     '                        ours.sync.skip_stamp(day, task), theirs.sync.skip_stamp(day, task),',
     '                        ours.sync.skip_stamp(day, task), ours.sync.skip_stamp(day, task),',
     "the merge of skips ignores the other side's times"),
    ('store/decisions.cpp',
     '                    sync.skip_decided(day, task, stamp);',
     '                    (void)task;',
     'skips carry no times'),
    ('store/document/days_off.cpp',
     '        schedules[new_name] = std::move(entries);',
     '',
     "a rename drops the task's weekdays"),
    ('store/undo_history.cpp',
     '    if (days_off) {\n        if (days_off->is_null())',
     '    if (false) {\n        if (days_off->is_null())',
     'undo does not put days off back'),
    ('store/history.cpp',
     '        return listed > 0 && due_count(day) == 0 ? DayKind::DayOff : DayKind::AfterToday;',
     '        return DayKind::AfterToday;',
     'a holiday ahead is not drawn as off'),
    ('window/history_window.cpp',
     '        if (const QDate day = map->date_at(cell); day.isValid() && day != shown_day)',
     '        if (const QDate day = map->date_at(cell); false && day != shown_day)',
     "the day's list does not follow the keys"),
    ('window/day_view.cpp',
     '                     Qt::PartiallyChecked, true, now);',
     '                     Qt::Unchecked, true, now);',
     'a skipped task shows as not done in the day list'),
    ('window/year_map.cpp',
     '    cell->setData(day_off_role, kind == History::DayKind::DayOff);',
     '    cell->setData(day_off_role, false);',
     'a day off is drawn as not tracked'),
    ('window/task_list.cpp',
     '            notes.insert(name, tr("skipped today"));',
     '            notes.insert(name, QString());',
     'the main window does not say a task is skipped today'),
    ('store/document/days_off.cpp',
     '    Json member = stored ? *stored : Json::object();',
     '    Json member = Json::object();',
     'parts of the member a later version adds are dropped'),
    ('store/sync/merge_side.cpp',
     '            days_off.renamed(QString::fromStdString(from), QString::fromStdString(to));',
     '            days_off.renamed(QString::fromStdString(from), QString::fromStdString(from));',
     'a rename made on the other machine leaves skips under the old name'),
    ('window/history_window.cpp',
     '    map->show_year(shown, *history, shown_day);',
     '    map->show_year(shown, *history);',
     "the map's cursor goes back to today after a tick"),
    ('window/day_view.cpp',
     '        if (!now && history.ever_listed(name))',
     '        if (!now)',
     'a name never listed is called removed'),
    ("store/record_edits.cpp",
     "TaskPeriods::written({{current_day, {}}})",
     "TaskPeriods::written({{current_day.addDays(-1), {}}})",
     "a task new to the kept periods joins yesterday"),
    ("store/undo_history.cpp",
     "for (const Json *piece : {&part.middle, &tail})",
     "for (const Json *piece : {&tail, &part.middle})",
     "an undo puts the changed part of the list after its end"),
    ("store/sync/shared_file.cpp",
     "    , known_stamp(read_stamp)",
     "    , known_stamp(read_stamp.exists ? stamp_of(resolved_data_file(data_file)) : read_stamp)",
     "the file's stamp is taken when the record opens, not of the content read"),
    ("window/task_row.cpp",
     "return QSize(check->width(), check->sizeHint().height()).grownBy(margins);",
     "return check->sizeHint().grownBy(margins);",
     "a row is as wide as its whole name"),
]

SKIPPED_TESTS = "test_install|test_package"


def run(command, **kwargs):
    return subprocess.run(command, cwd=ROOT, capture_output=True, text=True, **kwargs)


def configure():
    if not os.path.exists(os.path.join(BUILD, "CMakeCache.txt")):
        run(["cmake", "-S", ".", "-B", BUILD, "-DCMAKE_BUILD_TYPE=RelWithDebInfo"], check=True)


def failing_tests():
    built = run(["cmake", "--build", BUILD, f"-j{os.cpu_count()}"])
    if built.returncode != 0:
        return None
    tested = subprocess.run(["ctest", f"-j{os.cpu_count()}", "--timeout", "300",
                             "-E", SKIPPED_TESTS], cwd=BUILD, capture_output=True, text=True)
    return sorted(set(re.findall(r"\d+ - (\S+) \(", tested.stdout)))


def plant(number, fault):
    path, original, planted, _ = fault
    full = os.path.join(ROOT, path)
    with open(full, encoding="utf-8") as file:
        text = file.read()
    if text.count(original) != 1:
        return f"fault {number}: the code to change is not in {path} exactly once"
    try:
        with open(full, "w", encoding="utf-8") as file:
            file.write(text.replace(original, planted))
        failed = failing_tests()
    finally:
        with open(full, "w", encoding="utf-8") as file:
            file.write(text)
    if failed is None:
        return "does not build"
    return ", ".join(failed) if failed else "NOT CAUGHT"


def main():
    chosen = [int(arg) for arg in sys.argv[1:]] or range(1, len(FAULTS) + 1)
    configure()
    if failing_tests():
        sys.exit("the tests fail without any fault planted")
    caught = 0
    print("| # | Where | Fault | Caught by |")
    print("|---|---|---|---|")
    for number in chosen:
        fault = FAULTS[number - 1]
        result = plant(number, fault)
        caught += result not in ("NOT CAUGHT", "does not build")
        print(f"| {number} | `{fault[0]}` | {fault[3]} | {result} |", flush=True)
    failing_tests()  # the tree as it is again
    print(f"\n{caught} of {len(chosen)} caught")


if __name__ == "__main__":
    main()
