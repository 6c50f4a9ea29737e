#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// Brings the running copy's window forward when a second copy is started on the same data
// file: the running copy owns a name on the user's session bus, made from the data file's
// lock, and the second asks it to raise its window instead of showing a second one. The
// session bus is the user's alone, so no other user can answer in its place.
class WindowRaiser : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.tallyrow.Tallyrow")
public:
    // Answers requests to raise `window`, for the copy that holds the lock named `lock_name`.
    WindowRaiser(const QString &lock_name, QWidget *window);

    // Asks the copy holding the lock named `lock_name` to raise its window, waiting a while
    // for one still starting; false when none answers in time, or there is no session bus.
    static bool ask_running_copy(const QString &lock_name);
    // Asks it to remind; false when no copy runs. One that runs is waited for, however busy:
    // had the timer's process reminded too, the user would be told twice.
    static bool ask_running_copy_to_remind(const QString &lock_name);
    // Asks it to import `file`, however long that takes; none when no copy answers, else
    // whether it imported, and `told` what it said.
    static std::optional<bool> ask_running_copy_to_import(const QString &lock_name,
                                                          const QString &file, QString *told);

    // How this copy imports a file handed to it: see `DailyRecord::import_file`.
    void import_by(std::function<bool(const QString &file, QString *told)> importer)
    {
        import_file = std::move(importer);
    }

signals:
    // The reminder's timer fired while this copy runs: this copy reminds, not the timer's.
    void remind_wanted();

public slots:
    Q_SCRIPTABLE void Raise();
    Q_SCRIPTABLE void Remind();
    Q_SCRIPTABLE bool Import(const QString &file, QString &told);

private:
    QWidget *window;
    std::function<bool(const QString &, QString *)> import_file;
};
