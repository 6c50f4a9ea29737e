/*
 * Checks two text functions that need no window: trim_task_name, on single code points and whole
 * names, and day_summary, against reports written out in full. The report test is driven by data:
 * Qt Test first runs the slot whose name ends in _data, then runs the test once for each row,
 * which it fetches by column name. The two tests share no state, so either can be run alone.
 */
#include "store/task_name.h"
#include "window/day_summary.h"

#include <QTest>

class TestTexts : public QObject {
    Q_OBJECT

private slots:
    void trimming_removes_exactly_the_white_space_code_points()
    {
        const QList<char32_t> white_space = {
            0x09,   0x0a,   0x0b,   0x0c,   0x0d,   0x1c,   0x1d,   0x1e,   0x1f,   0x20,
            0x85,   0xa0,   0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006,
            0x2007, 0x2008, 0x2009, 0x200a, 0x2028, 0x2029, 0x202f, 0x205f, 0x3000};
        // Catches a code point lost or added by an edit of the table, which the loop below would
        // otherwise take as the truth.
        QCOMPARE(white_space.size(), 29);
        for (char32_t c = 0; c <= 0x3000; ++c) {
            // The length of 1 is needed because U+0000 is in the range: without it the zero would
            // be read as the end of the string.
            const QString space = QString::fromUcs4(&c, 1);
            const QString name = space + QStringLiteral("a") + space + QStringLiteral("b") + space;
            // The character in the middle stays in both cases. For a space, " a b " becomes "a b";
            // for "x", "xaxbx" comes back unchanged.
            const QString expected =
                white_space.contains(c) ? QStringLiteral("a") + space + u'b' : name;
            QVERIFY2(trim_task_name(name) == expected, qPrintable(QString::number(c, 16)));
        }
        // Zero-width characters are not white space here, so a name made of just one is kept.
        // U+FEFF lies beyond the loop's last value and is covered only by this list.
        for (const char32_t zero_width : {0x200bU, 0x2060U, 0xfeffU}) {
            const QString alone = QString::fromUcs4(&zero_width, 1);
            QCOMPARE(trim_task_name(alone), alone);
        }
        // A name of nothing but white space becomes empty; QString() compares equal to an empty
        // string.
        QCOMPARE(trim_task_name(QStringLiteral("\u00a0\u3000 \t")), QString());
        // The emoji takes two UTF-16 units, and trimming must leave the pair whole.
        QCOMPARE(trim_task_name(QStringLiteral(" \U0001F600 ")), QStringLiteral("\U0001F600"));
    }

    void the_report_of_a_day_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("done");
        QTest::addColumn<QString>("text");
        QTest::newRow("some done")
            << QStringList{"Read", "Walk", "Cook"} << QStringList{"Read", "Cook"}
            << QStringLiteral("Date: 2024-03-01\n"
                              "Completed: 2/3\n"
                              "====================================\n"
                              "\n"
                              " COMPLETED:\n"
                              "   \u2714  Read\n"
                              "   \u2714  Cook\n"
                              "\n"
                              " NOT DONE:\n"
                              "   \u2718  Walk\n");
        // With no tasks there are no headings, and the text ends without a line break, unlike the
        // other rows.
        QTest::newRow("no tasks") << QStringList{} << QStringList{}
                                  << QStringLiteral("Date: 2024-03-01\n"
                                                    "Completed: 0/0\n"
                                                    "====================================\n"
                                                    "\n"
                                                    "No items on the list yet.");
        // A section with no tasks loses its heading too, here and in the next row.
        QTest::newRow("all done") << QStringList{"Read", "Walk"} << QStringList{"Read", "Walk"}
                                  << QStringLiteral("Date: 2024-03-01\n"
                                                    "Completed: 2/2\n"
                                                    "====================================\n"
                                                    "\n"
                                                    " COMPLETED:\n"
                                                    "   \u2714  Read\n"
                                                    "   \u2714  Walk\n");
        QTest::newRow("none done") << QStringList{"Read", "Walk"} << QStringList{}
                                   << QStringLiteral("Date: 2024-03-01\n"
                                                     "Completed: 0/2\n"
                                                     "====================================\n"
                                                     "\n"
                                                     " NOT DONE:\n"
                                                     "   \u2718  Read\n"
                                                     "   \u2718  Walk\n");
        // A name of 60 characters is neither shortened nor wrapped. The + binds tighter than <<,
        // so the pieces are joined before the row takes them.
        QTest::newRow("long names whole") << QStringList{QString(60, u'x')} << QStringList{}
                                          << QStringLiteral("Date: 2024-03-01\n"
                                                            "Completed: 0/1\n"
                                                            "====================================\n"
                                                            "\n"
                                                            " NOT DONE:\n"
                                                            "   \u2718  ") +
                                                 QString(60, u'x') + u'\n';
    }

    void the_report_of_a_day()
    {
        QFETCH(QStringList, items);
        QFETCH(QStringList, done);
        QFETCH(QString, text);
        // The date is fixed because each expected text starts with it.
        QCOMPARE(day_summary(QStringLiteral("2024-03-01"), items, done), text);
    }
};

QTEST_GUILESS_MAIN(TestTexts)
#include "test_texts.moc"
