/*
 * Joins a history window to a record in both directions. Signals from the record redraw the window
 * from the record's current document and day, and requests from the window become calls on the
 * record.
 */
#include "window/record_history_window.h"

#include "store/daily_record.h"
#include "window/history_window.h"

HistoryWindow *history_window_of(DailyRecord *record, QWidget *parent)
{
    auto *window = new HistoryWindow(parent);
    // Does nothing while the window is hidden, so changes cost no redraw then. It is copied into
    // the lambdas below, which run long after this function has returned; a reference to it would
    // dangle.
    const auto show_record = [record, window] {
        if (window->isVisible())
            window->show_document(record->document(), record->today());
    };
    // The window is the context object here, so these connections end when it is destroyed and the
    // captured pointer is not used afterwards.
    QObject::connect(record, &DailyRecord::list_changed, window, show_record);
    QObject::connect(record, &DailyRecord::past_changed, window, show_record);
    QObject::connect(record, &DailyRecord::day_changed, window, show_record);
    QObject::connect(record, &DailyRecord::days_off_changed, window, show_record);
    QObject::connect(record, &DailyRecord::day_details_changed, window, show_record);
    // Changed marks go through show_entry_change instead of show_document, under the same
    // visibility test.
    QObject::connect(record, &DailyRecord::marks_changed, window, [record, window] {
        if (window->isVisible())
            window->show_entry_change(record->document(), record->today());
    });
    // A change refused leaves the day's list showing it as asked: shown again as it stands.
    QObject::connect(window, &HistoryWindow::mark_wanted, record,
                     [record, show_record](const QDate &day, const QString &name, bool done) {
                         if (!record->set_mark_on(day, name, done))
                             show_record();
                     });
    // A refused skip is handled as a refused mark is: the window is drawn again from the record,
    // which drops the state the user asked for.
    QObject::connect(window, &HistoryWindow::skip_wanted, record,
                     [record, show_record](const QDate &day, const QString &name, bool skip) {
                         if (!record->set_skipped(day, name, skip))
                             show_record();
                     });
    QObject::connect(window, &HistoryWindow::days_off_wanted, record, &DailyRecord::set_days_off);
    QObject::connect(window, &HistoryWindow::task_settings_wanted, record,
                     &DailyRecord::set_task_settings);
    QObject::connect(window, &HistoryWindow::note_wanted, record, &DailyRecord::set_note);
    // The amount is optional and is handed on as it comes, so an empty one reaches the record too.
    QObject::connect(window, &HistoryWindow::amount_wanted, record,
                     [record, show_record](const QDate &day, const QString &name,
                                           const std::optional<double> &amount) {
                         if (!record->set_amount(day, name, amount))
                             show_record();
                     });
    return window;
}
