// The year map's model on its own: where each day of a year stands, what it says of the day,
// and which cells a change of one day touches.

#include "store/year_model.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Three tasks from 2024-03-01, today the 10th: the 5th none done, the 6th one, the 8th two,
// the 9th all; the 7th off.
Figures figures_of_march()
{
    const Document document(Json::parse(R"({"items": ["A", "B", "C"],
        "history": {"2024-03-01": [], "2024-03-05": [], "2024-03-06": ["A"],
                    "2024-03-08": ["A", "B"], "2024-03-09": ["A", "B", "C"]},
        "days_off": {"off": {"2024-03-07": "Away"}}})"));
    return Figures(document, QDate(2024, 3, 10));
}

} // namespace

class TestYearModel : public QObject {
    Q_OBJECT

private slots:
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // A week a column from the locale's first day (Monday here), every day of the year once.
    void each_day_stands_once_in_its_week_and_weekday()
    {
        YearModel days;
        days.show_year(2024, figures_of_march());
        QCOMPARE(days.rowCount(), 7);
        QCOMPARE(days.columnCount(), YearModel::weeks);
        QCOMPARE(days.headerData(0, Qt::Vertical, Qt::DisplayRole).toString(),
                 QStringLiteral("Mon"));
        int seen = 0;
        for (int column = 0; column < days.columnCount(); ++column) {
            for (int row = 0; row < days.rowCount(); ++row) {
                const QDate day = days.index(row, column).data(YearModel::DateRole).toDate();
                if (!day.isValid())
                    continue;
                ++seen;
                QCOMPARE(day.dayOfWeek(), row + 1);
                QCOMPARE(days.index_of(day), days.index(row, column));
            }
        }
        QCOMPARE(seen, 366);
        // 2024-01-01 is a Monday: the first column holds no day of 2023.
        QCOMPARE(days.index_of(QDate(2024, 1, 1)), days.index(0, 0));
        QVERIFY(!days.index_of(QDate(2023, 12, 31)).isValid());
        QCOMPARE(days.index(0, 53).flags(), Qt::NoItemFlags); // after 31 December
    }

    void each_day_says_what_the_figures_say_of_it_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<Figures::DayKind>("kind");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("text");
        using Kind = Figures::DayKind;
        QTest::newRow("none done")
            << QDate(2024, 3, 5) << Kind::Tracked << 0 << "2024-03-05 \u00b7 0 of 3 done";
        QTest::newRow("under half")
            << QDate(2024, 3, 6) << Kind::Tracked << 1 << "2024-03-06 \u00b7 1 of 3 done";
        QTest::newRow("half or more")
            << QDate(2024, 3, 8) << Kind::Tracked << 2 << "2024-03-08 \u00b7 2 of 3 done";
        QTest::newRow("all") << QDate(2024, 3, 9) << Kind::Tracked << 4
                             << "2024-03-09 \u00b7 3 of 3 done";
        QTest::newRow("a day off")
            << QDate(2024, 3, 7) << Kind::DayOff << 0 << "2024-03-07 \u00b7 day off: Away";
        QTest::newRow("before the first day")
            << QDate(2024, 2, 29) << Kind::NotTracked << 0 << "2024-02-29 \u00b7 not tracked";
        QTest::newRow("after today")
            << QDate(2024, 3, 11) << Kind::AfterToday << 0 << "2024-03-11 \u00b7 after today";
    }

    void each_day_says_what_the_figures_say_of_it()
    {
        QFETCH(QDate, day);
        QFETCH(Figures::DayKind, kind);
        QFETCH(int, step);
        QFETCH(QString, text);
        YearModel days;
        days.show_year(2024, figures_of_march());
        const QModelIndex cell = days.index_of(day);
        QCOMPARE(cell.data(YearModel::KindRole).toInt(), static_cast<int>(kind));
        QCOMPARE(cell.data(YearModel::StepRole).toInt(), step);
        QCOMPARE(cell.data(Qt::ToolTipRole).toString(), text);
        QCOMPARE(cell.data(Qt::AccessibleTextRole).toString(), text);
        QCOMPARE(cell.data(YearModel::TodayRole).toBool(), false);
        QVERIFY(cell.flags() & Qt::ItemIsSelectable); // days ahead too: holidays are entered ahead
    }

    void today_is_marked_and_said()
    {
        YearModel days;
        days.show_year(2024, figures_of_march());
        const QModelIndex today = days.index_of(QDate(2024, 3, 10));
        QVERIFY(today.data(YearModel::TodayRole).toBool());
        QCOMPARE(today.data(Qt::ToolTipRole).toString(),
                 QStringLiteral("2024-03-10 (today) \u00b7 0 of 3 done"));
    }

    // A flip changes one day: only its cell is told of.
    void a_day_shown_again_touches_its_cell_alone()
    {
        YearModel days;
        days.show_year(2024, figures_of_march());
        const Document flipped(Json::parse(R"({"items": ["A", "B", "C"],
            "history": {"2024-03-01": [], "2024-03-05": ["C"]}})"));
        QSignalSpy changed(&days, &QAbstractItemModel::dataChanged);
        days.show_day_again(QDate(2024, 3, 5), Figures(flipped, QDate(2024, 3, 10)));
        QCOMPARE(changed.size(), 1);
        const QModelIndex cell = days.index_of(QDate(2024, 3, 5));
        QCOMPARE(changed[0][0].toModelIndex(), cell);
        QCOMPARE(changed[0][1].toModelIndex(), cell);
        QCOMPARE(cell.data(YearModel::StepRole).toInt(), 1);
        days.show_day_again(QDate(2023, 3, 5), Figures(flipped, QDate(2024, 3, 10)));
        QCOMPARE(changed.size(), 1); // not of the year shown
    }
};

QTEST_GUILESS_MAIN(TestYearModel)
#include "test_year_model.moc"
