/*
 * Turns the record's failure signals into message boxes over one window, and settles whether that
 * window may close. The warn methods run from signals connected in the constructor and only
 * inform. may_close is called directly, asks the record to save again, and leaves the decision to
 * the user if that fails.
 */
#include "window/record_warnings.h"

#include "store/daily_record.h"
#include "window/message_box.h"

#include <QDir>

// The window is both the parent of this object and the place for its boxes, so the object is
// deleted with the window and does not outlive it. The record is only pointed to, not owned.
RecordWarnings::RecordWarnings(DailyRecord *shown_record, QWidget *parent_window)
    : QObject(parent_window)
    , record(shown_record)
    , window(parent_window)
{
    connect(record, &DailyRecord::save_failed, this, &RecordWarnings::warn_save_failed);
    connect(record, &DailyRecord::entry_unwritable, this, &RecordWarnings::warn_entry_unwritable);
    connect(record, &DailyRecord::days_off_unwritable, this,
            &RecordWarnings::warn_days_off_unwritable);
    connect(record, &DailyRecord::disk_unusable, this, &RecordWarnings::warn_disk_unusable);
    connect(record, &DailyRecord::conflict_copy_unusable, this,
            &RecordWarnings::warn_conflict_copy_unusable);
}

// The box gets its extra connection through the callback, which receives the box itself. The path
// and the reason are filled in by one arg call, so a "%2" in a file name stays as it is.
void RecordWarnings::warn_save_failed(const QString &reason)
{
    // Closed once a later save (a repaired file merged, say) has written the change.
    MessageBox::warn(window,
                     tr("Your change could not be saved to \"%1\": %2.\n\n"
                        "It is kept, and will be written with your next change.")
                         .arg(QDir::toNativeSeparators(record->data_file()), reason),
                     [this](QMessageBox *box) {
                         // The box is the receiver, so the connection disappears with it; a box
                         // the user has already closed and destroyed is not touched by a later
                         // save.
                         connect(record, &DailyRecord::unsaved_change_written, box,
                                 &QMessageBox::accept);
                     });
}

void RecordWarnings::warn_entry_unwritable(const QString &problem)
{
    MessageBox::warn(window, tr("Today's marks can't be saved to \"%1\": %2.\n\n"
                                "That entry has been left as it is. Close Daily Tallyrow, correct "
                                "the file, and start it again.")
                                 .arg(QDir::toNativeSeparators(record->data_file()), problem));
}

// The signal brings no description, so the text states the cause itself: the type of the
// "days_off" member.
void RecordWarnings::warn_days_off_unwritable()
{
    MessageBox::warn(window, tr("Days off, skips and weekdays can't be saved to \"%1\": its member "
                                "\"days_off\" is not an object, as Daily Tallyrow writes it.\n\n"
                                "It has been left as it is. Close Daily Tallyrow, correct the "
                                "file, and start it again.")
                                 .arg(QDir::toNativeSeparators(record->data_file())));
}

void RecordWarnings::warn_disk_unusable(const QString &problem)
{
    MessageBox::warn(window,
                     tr("The data file \"%1\" was changed by another program and can't be "
                        "used: %2.\n\n"
                        "Daily Tallyrow goes on with your list as it was, and writes nothing "
                        "over the file until it can be read again; your changes meanwhile "
                        "are kept.")
                         .arg(QDir::toNativeSeparators(record->data_file()), problem));
}

// The path shown is the copy's, taken from the signal, not the record's data file as in the other
// warnings.
void RecordWarnings::warn_conflict_copy_unusable(const QString &copy, const QString &problem)
{
    MessageBox::warn(window, tr("The conflict copy \"%1\" that a sync tool left beside "
                                "the data file can't be read: %2.\n\n"
                                "It has not been merged, and is left where it is.")
                                 .arg(QDir::toNativeSeparators(copy), problem));
}

// With nothing unsaved the loop is skipped and the answer is true at once. Otherwise a save is
// tried before any question: if it works, no box appears. If it fails and the user picks Retry,
// the loop condition saves again, so fail, Retry, success ends in true after one box.
bool RecordWarnings::may_close()
{
    // Declared outside the loop because the condition fills it and the body shows it.
    QString reason;
    while (record->has_unsaved_change() && !record->save_again(&reason)) {
        const QMessageBox::StandardButton answer = MessageBox::ask_before_losing(
            window, tr("Your latest changes could not be saved to \"%1\": %2.\n\n"
                       "If you close now, they are lost.")
                        .arg(QDir::toNativeSeparators(record->data_file()), reason));
        if (answer == QMessageBox::Discard)
            return true;
        // Anything but Discard or Retry, such as Cancel, keeps the window open with the change
        // still unsaved.
        if (answer != QMessageBox::Retry)
            return false;
    }
    return true;
}
