#pragma once

#include <QObject>

class DailyRecord;
class QWidget;

// What the record could not do, told in message boxes over `window`: a save that failed, an
// entry or a file that can't be used, a conflict copy that can't be read.
class RecordWarnings : public QObject {
    Q_OBJECT
public:
    RecordWarnings(DailyRecord *record, QWidget *window);

    // Before closing: a change still unsaved after a failed save is tried once more; if it still
    // fails, the user decides whether to lose it. False when the window is to stay open.
    bool may_close();

private:
    void warn_save_failed(const QString &reason);
    void warn_entry_unwritable(const QString &problem);
    void warn_days_off_unwritable();
    void warn_disk_unusable(const QString &problem);
    void warn_conflict_copy_unusable(const QString &copy, const QString &problem);

    DailyRecord *record;
    QWidget *window;
};
