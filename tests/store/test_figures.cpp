// The figures of the history window, worked out by hand on small records.

#include "store/day_left.h"
#include "store/figures.h"
#include "store/year_model.h"

#include <QTest>

namespace {

// One row's expected figures for task A. Rows fill it by position, so the order of the fields is
// part of every row: the run up to now, the longest run, days done in the last 30, days done in
// all, and the first day done.
struct Expected {
    int current;
    int best;
    int last_30;
    int all;
    QDate first;
};

// The Document is a temporary that is gone once this returns, so the Figures handed back have to
// answer from what they took out of it. That is why update_entry is given a document again.
Figures history_of(const char *json, const QDate &today)
{
    return Figures(Document(Json::parse(json)), today);
}

} // namespace

// QTest keeps a table's values in QVariants, so a type used in addColumn and QFETCH has to be
// declared to Qt. The macro specialises a Qt template, so it stands outside the unnamed namespace
// and after the whole type is known.
Q_DECLARE_METATYPE(Expected)
Q_DECLARE_METATYPE(Figures::Streaks)

class TestFigures : public QObject {
    Q_OBJECT

private slots:
    // What a reminder says of today, 2024-03-01.
    void what_a_reminder_says_data()
    {
        // An empty `said` is a mark for the test, not a text to compare: it stands for a day with
        // no tasks to count. `left` is checked in every row, since the counting form of the text
        // doesn't name the tasks.
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("said");
        QTest::addColumn<int>("left");
        // Five tasks less B leaves four, and four are told as a number. The next row leaves three,
        // and three are told by name, so the two rows hold the border between the forms.
        QTest::newRow("many left")
            << QByteArray(R"({"items": ["A", "B", "C", "D", "E"], "history": {
                             "2024-03-01": ["B"]}})")
            << "4 of 5 tasks left today" << 4;
        QTest::newRow("few left: their names")
            << QByteArray(R"({"items": ["A", "B", "C", "D"], "history": {"2024-03-01": ["B"]}})")
            << "Left today: A, C, D" << 3;
        // The entry holds the names in another order than the list, which must make no difference.
        QTest::newRow("all done")
            << QByteArray(R"({"items": ["A", "B"], "history": {"2024-03-01": ["B", "A"]}})")
            << "All 2 tasks done today" << 0;
        // The list A, B, A is two tasks, and Gone is on no list, so the total is 2 and not 3. The
        // mark of the day before plays no part in today.
        QTest::newRow("a name listed twice counts once, a removed task's mark not at all")
            << QByteArray(R"({"items": ["A", "B", "A"], "history": {
                             "2024-03-01": ["Gone", "A", "B"], "2024-02-29": ["B"]}})")
            << "All 2 tasks done today" << 0;
        // A is skipped today and B is due on Mondays alone, so three of five remain. If either
        // were still counted as left, four would be left and the text would turn to the counting
        // form.
        QTest::newRow("skipped, or not its weekday (a Friday): not left, not counted")
            << QByteArray(R"({"items": ["A", "B", "C", "D", "E"], "history": {},
                             "days_off": {"skipped": {"2024-03-01": ["A"]},
                                          "weekdays": {"B": [{"from": "2024-01-01",
                                                              "days": [1]}]}}})")
            << "Left today: C, D, E" << 3;
        // Nothing to say: no reminder is shown for a day without tasks.
        QTest::newRow("a day off: nothing left, nothing counted")
            << QByteArray(R"({"items": ["A", "B"], "history": {"2024-03-01": ["A"]},
                             "days_off": {"off": {"2024-03-01": "Ill"}}})")
            << QString() << 0;
    }

    void what_a_reminder_says()
    {
        QFETCH(QByteArray, record);
        QFETCH(QString, said);
        QFETCH(int, left);
        const DayLeft day =
            DayLeft::of(Document(Json::parse(record.toStdString())), QDate(2024, 3, 1));
        // A day off has a total of 0 even though A is marked done on it. The total is checked here
        // in place of the text, as there is no reminder to word.
        if (said.isEmpty())
            QCOMPARE(day.total, 0);
        else
            QCOMPARE(day.reminder_text(), said);
        QCOMPARE(day.left.size(), left);
    }

    void a_tasks_figures_data()
    {
        // The rows give the history alone; the list is always the one task A. No task periods are
        // given, so A's days count as far back as its entries go.
        QTest::addColumn<QByteArray>("history");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<Expected>("expected");
        const QDate march_10(2024, 3, 10);
        // The empty braces make an invalid QDate: a task never done has no first day.
        QTest::newRow("empty history") << QByteArray("{}") << march_10 << Expected{0, 0, 0, 0, {}};
        QTest::newRow("done today, three in a row")
            << QByteArray(R"({"2024-03-08": ["A"], "2024-03-09": ["A"], "2024-03-10": ["A"]})")
            << march_10 << Expected{3, 3, 3, 3, QDate(2024, 3, 8)};
        // Today is still open, so its missing mark doesn't end the run of the 8th and 9th. A miss
        // on a day already over does end it, as the next row shows.
        QTest::newRow("today not done yet: the run to yesterday")
            << QByteArray(R"({"2024-03-08": ["A"], "2024-03-09": ["A"], "2024-03-10": []})")
            << march_10 << Expected{2, 2, 2, 2, QDate(2024, 3, 8)};
        // The run from the 1st to the 3rd stays the best with 3. The 8th is a run of its own, and
        // the 9th, over and not done, ends it, so the current streak is 0 while all four days
        // still count.
        QTest::newRow("a gap ends the current streak")
            << QByteArray(R"({"2024-03-01": ["A"], "2024-03-02": ["A"], "2024-03-03": ["A"],
                              "2024-03-08": ["A"]})")
            << march_10 << Expected{0, 3, 4, 4, QDate(2024, 3, 1)};
        // The 8th has no entry at all and breaks the run just as an empty one would: the 7th
        // stands alone, the 9th and 10th make 2.
        QTest::newRow("a day without an entry is a gap")
            << QByteArray(R"({"2024-03-07": ["A"], "2024-03-09": ["A"], "2024-03-10": ["A"]})")
            << march_10 << Expected{2, 2, 3, 3, QDate(2024, 3, 7)};
        QTest::newRow("through 29 February")
            << QByteArray(R"({"2024-02-28": ["A"], "2024-02-29": ["A"], "2024-03-01": ["A"]})")
            << QDate(2024, 3, 1) << Expected{3, 3, 3, 3, QDate(2024, 2, 28)};
        QTest::newRow("no 29 February in 2023")
            << QByteArray(R"({"2023-02-28": ["A"], "2023-03-01": ["A"]})") << QDate(2023, 3, 1)
            << Expected{2, 2, 2, 2, QDate(2023, 2, 28)};
        // Today is one of the 30 days: 10 to 29 February is 20 days, and 1 to 10 March is 10 more.
        // So 9 February falls just outside and the window holds 2 of the 3 days, though the best
        // streak still joins the 9th and 10th.
        QTest::newRow("the last 30 days end today")
            << QByteArray(R"({"2024-02-09": ["A"], "2024-02-10": ["A"], "2024-03-10": ["A"]})")
            << march_10 << Expected{1, 2, 2, 3, QDate(2024, 2, 9)};
        QTest::newRow("a name twice in one entry counts once")
            << QByteArray(R"({"2024-03-10": ["A", "A"]})") << march_10
            << Expected{1, 1, 1, 1, QDate(2024, 3, 10)};
        // The mark on the 11th would make a run of 2 with today's if days ahead were counted.
        QTest::newRow("days in the future count nowhere")
            << QByteArray(R"({"2024-03-10": ["A"], "2024-03-11": ["A"], "2030-01-01": ["A"]})")
            << march_10 << Expected{1, 1, 1, 1, QDate(2024, 3, 10)};
        // 30 February doesn't exist, and 2024-3-9 lacks its zeros. A value that isn't a list of
        // names drops the whole entry: the 7 beside A on the 9th costs A that day too, or the
        // streak would be 2.
        QTest::newRow("invalid days and values are left out")
            << QByteArray(R"({"2024-03-10": ["A"], "2024-02-30": ["A"], "2024-3-9": ["A"],
                              "yesterday": ["A"], "2024-03-09": ["A", 7], "2024-03-08": "A"})")
            << march_10 << Expected{1, 1, 1, 1, QDate(2024, 3, 10)};
    }

    void a_tasks_figures()
    {
        QFETCH(QByteArray, history);
        QFETCH(QDate, today);
        QFETCH(Expected, expected);
        // The row's history is spliced into the text of a whole record, so it has to be a complete
        // JSON object.
        const Figures figures(
            Document(Json::parse(R"({"items": ["A"], "history": )" + history.toStdString() + "}")),
            today);
        const QList<Figures::TaskFigures> tasks = figures.task_figures();
        QCOMPARE(tasks.size(), 1);
        QCOMPARE(tasks[0].name, QStringLiteral("A"));
        QCOMPARE(tasks[0].current_streak, expected.current);
        QCOMPARE(tasks[0].best_streak, expected.best);
        QCOMPARE(tasks[0].last_30_days, expected.last_30);
        QCOMPARE(tasks[0].all_days, expected.all);
        QCOMPARE(tasks[0].first_day, expected.first);
    }

    // A task with a goal of 3 times in 7 days, done Monday to Wednesday: met, and not due, to
    // Saturday. Its streak counts the days met; its counts, the days done. A day on which
    // nothing else is due is neither perfect nor missed, and the reminder passes it over; a
    // flip that makes the goal met is counted at once.
    void a_goal_counts_in_every_figure()
    {
        // 4 March 2024 is a Monday. Both tasks start that day, so no earlier day can add to the
        // figures or count as missed.
        const char *json = R"({"items": ["Gym", "Read"],
            "task_periods": {"Gym": [{"from": "2024-03-04"}], "Read": [{"from": "2024-03-04"}]},
            "task_details": {"Gym": {"goal": [{"from": "2024-03-04", "times": 3, "days": 7}]}},
            "history": {"2024-03-04": ["Gym", "Read"], "2024-03-05": ["Gym", "Read"],
                        "2024-03-06": ["Gym", "Read"], "2024-03-07": ["Read"],
                        "2024-03-08": ["Read"], "2024-03-09": ["Read"]}})";
        const QDate saturday(2024, 3, 9);
        Figures figures = history_of(json, saturday);
        const QList<Figures::TaskFigures> tasks = figures.task_figures();
        QCOMPARE(tasks[0].name, u"Gym"_qs);
        // Three days done and then three days met without being done, Thursday to Saturday, make
        // 6. The count of all days below stays at 3, as the met days are not done days.
        QCOMPARE(tasks[0].current_streak, 6);
        QCOMPARE(tasks[0].best_streak, 6);
        QCOMPARE(tasks[0].all_days, 3);
        // On Thursday the window from the 1st to the 7th holds three Gym days, so Read alone is
        // due. Gym drops out of the number due rather than being added to the number done.
        QCOMPARE(figures.due_count(QDate(2024, 3, 7)), 1);
        QCOMPARE(figures.done_count(QDate(2024, 3, 7)), 1);
        QCOMPARE(figures.perfect_days().current_streak, 6);
        QCOMPARE(day_text(figures, QDate(2024, 3, 8)), u"2024-03-08 \u00b7 1 of 1 done"_qs);
        // The next Monday the window has left Monday behind: due again.
        const Figures monday = history_of(json, QDate(2024, 3, 11));
        // The window now runs from the 5th to the 11th and holds Tuesday and Wednesday, 2 of the 3
        // times needed, so Gym is due beside Read.
        QCOMPARE(monday.due_count(QDate(2024, 3, 11)), 2);
        QCOMPARE(monday.task_figures()[0].current_streak, 7); // met to Sunday; today still open
        // On Saturday Gym is met and Read is done, so nothing is left. DayLeft is asked as well as
        // Figures because both have to follow the same rule of what is due.
        QCOMPARE(DayLeft::of(Document(Json::parse(json)), saturday).left, QStringList{});
        QCOMPARE(DayLeft::of(Document(Json::parse(json)), QDate(2024, 3, 11)).left,
                 (QStringList{"Gym", "Read"}));
        // A flip on Wednesday taken back: the goal is no longer met on Thursday.
        Json edited = Json::parse(json);
        // The entry keeps Read and loses Gym, leaving Gym done on two days.
        edited["history"]["2024-03-06"] = Json::array({"Read"});
        const Document document(edited);
        // One entry is read again, but days after it change as well: Thursday's window now holds 2
        // Gym days, so Gym is due there again. The streak falls to 0 because Friday, already over,
        // is now a missed day and not a met one.
        figures.update_entry(document, QDate(2024, 3, 6));
        QCOMPARE(figures.due_count(QDate(2024, 3, 7)), 2);
        QCOMPARE(figures.task_figures()[0].current_streak, 0);
    }

    void entries_left_out_are_counted()
    {
        const Figures figures = history_of(
            R"({"items": ["A"], "history": {"2024-03-10": ["A"], "2024-02-30": ["A"],
                "2024-3-9": ["A"], "yesterday": [], "2024-03-09": ["A", 7], "2024-03-08": "A",
                "2024-03-07x": ["A"], "2024-03-06 ": ["A"], " 2024-03-05": ["A"],
                "2024-03-0a": ["A"], "2030-01-01": ["A"]}})",
            QDate(2024, 3, 10));
        // Keys that only begin or end like a day are not days; a day in the future is not
        // wrong, only not yet.
        QCOMPARE(figures.left_out(), 9);
        QCOMPARE(figures.first_day(), QDate(2024, 3, 10));
        // Each of these days has an entry with a flawed key or value. None may be read as the day
        // it resembles, so first_day stays the 10th.
        for (int day = 5; day <= 9; ++day)
            QVERIFY(!figures.has_entry(QDate(2024, 3, day)));
    }

    void a_day_counts_todays_tasks_it_holds()
    {
        const Figures figures = history_of(
            R"({"items": ["A", "B", "C"], "history": {"2024-03-01": ["C", "Gone", "A", "A"],
                                                     "2024-03-02": []}})",
            QDate(2024, 3, 10));
        // The names done keep the order of the entry and lose the repeat, and Gone stays among
        // them. The count below takes in just the names on the list, C and A, so it is 2.
        QCOMPARE(figures.done_on(QDate(2024, 3, 1)), (QStringList{"C", "Gone", "A"}));
        QCOMPARE(figures.done_count(QDate(2024, 3, 1)), 2);
        // An empty entry is still an entry, unlike the 3rd, for which nothing was written.
        QVERIFY(figures.has_entry(QDate(2024, 3, 2)));
        QCOMPARE(figures.done_count(QDate(2024, 3, 2)), 0);
        QVERIFY(!figures.has_entry(QDate(2024, 3, 3)));
        QCOMPARE(figures.first_day(), QDate(2024, 3, 1));
    }

    void a_name_the_list_holds_twice_counts_once()
    {
        const Figures figures = history_of(
            R"({"items": ["A", "B", "A"], "history": {"2024-03-09": ["A"], "2024-03-10": ["A", "B"]}})",
            QDate(2024, 3, 10));
        QCOMPARE(figures.done_count(QDate(2024, 3, 9)), 1);
        QCOMPARE(figures.done_count(QDate(2024, 3, 10)), 2);
        const QList<Figures::TaskFigures> tasks = figures.task_figures();
        // The second A in the list adds no row, and A keeps its first place, ahead of B.
        QCOMPARE(tasks.size(), 2);
        QCOMPARE(tasks[0].name, QStringLiteral("A"));
        QCOMPARE(tasks[0].all_days, 2);
        QCOMPARE(tasks[1].name, QStringLiteral("B"));
    }

    void a_name_removed_and_added_back_keeps_its_days()
    {
        // Removed after the 2nd, added back on the 9th: its days are one record by name.
        const Figures figures = history_of(
            R"({"items": ["B", "A"], "history": {"2024-03-01": ["A"], "2024-03-02": ["A"],
                "2024-03-09": ["A", "B"], "2024-03-10": ["A"]}})",
            QDate(2024, 3, 10));
        const QList<Figures::TaskFigures> tasks = figures.task_figures();
        QCOMPARE(tasks.size(), 2);
        QCOMPARE(tasks[0].name, QStringLiteral("B")); // list order
        QCOMPARE(tasks[1].name, QStringLiteral("A"));
        // All four days add up across the gap, but the streaks don't: the 1st and 2nd are one run,
        // the 9th and 10th another.
        QCOMPARE(tasks[1].all_days, 4);
        QCOMPARE(tasks[1].best_streak, 2);
        QCOMPARE(tasks[1].current_streak, 2);
        QCOMPARE(tasks[0].current_streak, 1); // yesterday, and today not yet
    }

    void a_days_entry_read_again_gives_what_reading_everything_gives()
    {
        Json json = Json::parse(
            R"({"items": ["A", "B"], "history": {"2024-03-08": ["A", "B"], "2024-03-09": ["A"],
                                                "2024-03-10": ["A", "Gone"]}})");
        Document document(json);
        const QDate today(2024, 3, 10);
        // This one object goes through all the changes below, so anything left behind by one entry
        // would show up at the next. It starts with Gone marked today, a name the first change
        // takes away altogether.
        Figures updated(document, today);
        // Today's entry changes as flips change it: a name taken out, others put in, emptied.
        const char *entries[] = {R"(["B"])", R"(["B", "A", "New"])", "[]", R"(["A", "B"])"};
        // Taking out the last mark of Gone or New has to remove that name from the removed tasks,
        // and putting New in has to add it. A and B, being on the list, keep their rows even with
        // no day today.
        for (const char *entry : entries) {
            json["history"]["2024-03-10"] = Json::parse(entry);
            // The document is built anew from the changed JSON before update_entry reads today's
            // entry from it; in the other order the old entry would be read again.
            document = Document(json);
            updated.update_entry(document, today);
            const Figures whole(document, today);
            QCOMPARE(updated.done_on(today), whole.done_on(today));
            QCOMPARE(updated.done_count(today), whole.done_count(today));
            // Writes each task as one string, so that a single compare covers all six figures and
            // the order of the tasks.
            const auto names = [](const QList<Figures::TaskFigures> &figures) {
                QStringList list;
                for (const Figures::TaskFigures &task : figures)
                    list.append(QStringLiteral("%1 %2 %3 %4 %5 %6")
                                    .arg(task.name)
                                    .arg(task.current_streak)
                                    .arg(task.best_streak)
                                    .arg(task.last_30_days)
                                    .arg(task.all_days)
                                    .arg(task.first_day.toString(Qt::ISODate)));
                return list;
            };
            QCOMPARE(names(updated.task_figures()), names(whole.task_figures()));
            QCOMPARE(names(updated.removed_task_figures()), names(whole.removed_task_figures()));
        }
    }

    void days_in_any_order_give_the_same_figures()
    {
        // Newest first, shuffled, and a name twice in one entry.
        const QDate today(2024, 3, 10);
        const Figures forward = history_of(
            R"({"items": ["A", "B"], "history": {"2024-03-06": ["A"], "2024-03-07": ["A", "B"],
                "2024-03-08": ["B"], "2024-03-09": ["A", "B"], "2024-03-10": ["A"]}})",
            today);
        const Figures backward = history_of(
            R"({"items": ["A", "B"], "history": {"2024-03-10": ["A", "A"], "2024-03-08": ["B"],
                "2024-03-09": ["B", "A", "B"], "2024-03-06": ["A"], "2024-03-07": ["A", "B"]}})",
            today);
        // Both objects have to give the same figures, though the second is written from other
        // orders and with repeated names.
        for (const Figures *figures : {&forward, &backward}) {
            const QList<Figures::TaskFigures> tasks = figures->task_figures();
            QCOMPARE(tasks[0].all_days, 4);
            QCOMPARE(tasks[0].best_streak, 2); // the 6th to the 7th, and the 9th to the 10th
            QCOMPARE(tasks[0].current_streak, 2);
            QCOMPARE(tasks[0].first_day, QDate(2024, 3, 6));
            QCOMPARE(tasks[1].best_streak, 3);
            QCOMPARE(tasks[1].current_streak, 3); // to yesterday, today not yet
            QCOMPARE(figures->done_count(QDate(2024, 3, 9)), 2);
        }
        // B, A, B keeps the first of each name, so the order is that of the entry and not of the
        // list.
        QCOMPARE(backward.done_on(QDate(2024, 3, 9)), (QStringList{"B", "A"}));
    }

    // A joined on the 1st, B on the 8th; C was on the list from the 2nd to the 5th.
    void perfect_days_data()
    {
        QTest::addColumn<QByteArray>("history");
        // The fields are filled by position: current streak, best streak, last 30 days, all days.
        QTest::addColumn<Figures::Streaks>("expected");
        QTest::newRow("none") << QByteArray("{}") << Figures::Streaks{};
        // The 2nd needs C as well as A, the 6th and 7th need A alone, and the 8th needs B too.
        // That gives runs of 2 and 3 and five days in all; the 9th is missed, so the current
        // streak is 0.
        QTest::newRow("each day by its own list")
            << QByteArray(R"({"2024-03-01": ["A"], "2024-03-02": ["A", "C"], "2024-03-06": ["A"],
                              "2024-03-07": ["A"], "2024-03-08": ["A", "B"]})")
            << Figures::Streaks{0, 3, 5, 5};
        QTest::newRow("today not yet: the run to yesterday")
            << QByteArray(
                   R"({"2024-03-08": ["B", "A"], "2024-03-09": ["A", "B"], "2024-03-10": ["A"]})")
            << Figures::Streaks{2, 2, 2, 2};
        // The 3rd lacks C, which was on the list then. The 9th lacks B, and Gone doesn't stand in
        // for it, though the entry holds two names. That leaves today.
        QTest::newRow("a task missing, or only removed ones done, is not a perfect day")
            << QByteArray(
                   R"({"2024-03-03": ["A"], "2024-03-09": ["A", "Gone"], "2024-03-10": ["A", "B"]})")
            << Figures::Streaks{1, 1, 1, 1};
        // No task had begun by 31 December, so there was nothing to miss, but also nothing to do.
        // Without this rule, days before the first task would all be perfect.
        QTest::newRow("a day whose list was empty is not a perfect day")
            << QByteArray(R"({"2023-12-31": [], "2024-03-10": ["A", "B"]})")
            << Figures::Streaks{1, 1, 1, 1};
        QTest::newRow("the last 30 days end today")
            << QByteArray(R"({"2024-02-09": ["A"], "2024-02-10": ["A"], "2024-03-10": ["A", "B"]})")
            << Figures::Streaks{1, 2, 2, 3};
    }

    void perfect_days()
    {
        QFETCH(QByteArray, history);
        QFETCH(Figures::Streaks, expected);
        // The same periods go with every row, so a row differs by its history alone.
        const std::string file = R"({"items": ["A", "B"], "history": )" + history.toStdString() +
                                 R"(, "task_periods": {"A": [{"from": "2024-01-01"}],
                                     "B": [{"from": "2024-03-08"}],
                                     "C": [{"from": "2024-03-02", "until": "2024-03-05"}]}})";
        // The Figures are a temporary, so the streaks are copied out of them before they go.
        const Figures::Streaks perfect =
            Figures(Document(Json::parse(file)), QDate(2024, 3, 10)).perfect_days();
        QCOMPARE(perfect.current_streak, expected.current_streak);
        QCOMPARE(perfect.best_streak, expected.best_streak);
        QCOMPARE(perfect.last_30_days, expected.last_30_days);
        QCOMPARE(perfect.all_days, expected.all_days);
    }

    // A tick on a holiday is the task's: the day stays a day off, neither perfect nor missed,
    // and the task's own streak goes on through it.
    void a_day_off_stays_a_day_off_with_a_task_done_on_it()
    {
        const Figures figures = history_of(
            R"({"items": ["A", "B"], "history": {"2024-03-07": ["A", "B"], "2024-03-08": ["A"],
                "2024-03-09": ["A", "B"]}, "task_periods": {"A": [{"from": "2024-03-07"}],
                "B": [{"from": "2024-03-07"}]}, "days_off": {"off": {"2024-03-08": "Away"}}})",
            QDate(2024, 3, 9));
        const QDate off(2024, 3, 8);
        // The kinds are compared as ints so that a failing compare can print them as numbers.
        QCOMPARE(int(figures.kind_of(off)), int(Figures::DayKind::DayOff));
        QCOMPARE(figures.due_count(off), 0);
        QCOMPARE(figures.done_count(off), 1);
        QCOMPARE(day_text(figures, off),
                 QStringLiteral("2024-03-08 \u00b7 day off: Away \u00b7 1 done"));
        const Figures::Streaks perfect = figures.perfect_days();
        // The day off is stepped over: the 7th and the 9th join into a run of 2, and the 8th adds
        // nothing to it.
        QCOMPARE(perfect.all_days, 2); // the 7th and the 9th
        QCOMPARE(perfect.current_streak, 2);
        const QList<Figures::TaskFigures> tasks = figures.task_figures();
        QCOMPARE(tasks[0].all_days, 3); // A's tick on the holiday is A's
        QCOMPARE(tasks[0].current_streak, 3);
        QCOMPARE(tasks[1].all_days, 2);
        QCOMPARE(tasks[1].current_streak, 2); // B's streak runs across the day off
    }

    // Ahead, only a day taken off is known to have nothing due: a day that is none of a task's
    // weekdays stays blank.
    void days_ahead_are_blank_but_days_taken_off()
    {
        const Figures figures = history_of(
            R"({"items": ["A"], "history": {"2024-03-04": ["A"]},
                "task_periods": {"A": [{"from": "2024-03-04"}]},
                "days_off": {"off": {"2024-03-15": "Trip"},
                             "weekdays": {"A": [{"from": "2024-03-04", "days": [1]}]}}})",
            QDate(2024, 3, 10));
        using Kind = Figures::DayKind;
        // The 5th has passed and A, the one task, is due on Mondays alone, so nothing was due and
        // the day is told as a day off. The 12th is a Tuesday too, but lies ahead.
        QCOMPARE(int(figures.kind_of(QDate(2024, 3, 5))), int(Kind::DayOff));      // a past Tuesday
        QCOMPARE(int(figures.kind_of(QDate(2024, 3, 12))), int(Kind::AfterToday)); // Tuesday
        QCOMPARE(int(figures.kind_of(QDate(2024, 3, 15))), int(Kind::DayOff));
        QCOMPARE(int(figures.kind_of(QDate(2024, 3, 18))), int(Kind::AfterToday)); // Monday
    }

    void what_kind_of_day_each_is()
    {
        const Figures history = history_of(
            R"({"items": ["A"], "history": {"2024-03-05": ["A"], "2024-03-07": "A",
                "2024-03-12": ["A"]}, "task_periods": {"A": [{"from": "2024-03-06"}],
                "B": [{"from": "2024-03-04", "until": "2024-03-04"}]}})",
            QDate(2024, 3, 10));
        using Kind = Figures::DayKind;
        // The 4th is B's one day, as a period includes its last day. The 6th and 8th are tracked
        // without an entry because A is on the list. The 7th has a value that is no list, and the
        // 12th stays after today in spite of its entry.
        const std::pair<int, Kind> days[] = {
            {3, Kind::NotTracked},                     // before the first entry and the first task
            {4, Kind::Tracked},    {5, Kind::NoTasks}, // A done, but on no list yet
            {6, Kind::Tracked},    {7, Kind::LeftOut},     {8, Kind::Tracked},
            {10, Kind::Tracked},   {11, Kind::AfterToday}, {12, Kind::AfterToday},
        };
        for (const auto &[day, kind] : days)
            QCOMPARE(int(history.kind_of(QDate(2024, 3, day))), int(kind));
        // The first day comes from B's period, a day before the earliest entry.
        QCOMPARE(history.first_day(), QDate(2024, 3, 4));
        // A was marked on the 5th but joined on the 6th. The mark is still given by done_on, but
        // it doesn't count towards the day.
        QCOMPARE(history.done_count(QDate(2024, 3, 5)), 0);
        QCOMPARE(history.done_on(QDate(2024, 3, 5)), QStringList{QStringLiteral("A")});
        // The tasks of a past day come from the periods of that day: B is given although today's
        // list no longer holds it.
        QCOMPARE(history.tasks_on(QDate(2024, 3, 4)), QStringList{QStringLiteral("B")});
    }

    void names_only_in_past_entries_are_removed_tasks()
    {
        const Figures figures = history_of(
            R"({"items": ["A"], "history": {"2024-03-05": ["Walk", "A"], "2024-03-01": ["Cook"],
                "2024-03-06": ["Walk"]}})",
            QDate(2024, 3, 10));
        // A shares an entry with Walk but is on the list, so it is not among these.
        const QList<Figures::TaskFigures> removed = figures.removed_task_figures();
        QCOMPARE(removed.size(), 2);
        // Walk's entry is written before Cook's in the record, so the order has to come from the
        // days, the 1st before the 5th.
        QCOMPARE(removed[0].name, QStringLiteral("Cook")); // first done earliest
        QCOMPARE(removed[1].name, QStringLiteral("Walk"));
        QCOMPARE(removed[1].best_streak, 2);
        // Walk was last done on the 6th, and the days since then end its run, while its best
        // streak of 2 remains.
        QCOMPARE(removed[1].current_streak, 0);
    }
};

// Gives the program a main with a QCoreApplication, so the tests run without a display. The moc
// output is included after it because the class with Q_OBJECT is defined in a source file and not
// in a header.
QTEST_GUILESS_MAIN(TestFigures)
#include "test_figures.moc"
