#pragma once

#include "store/document_store.h"
#include "window/task_row.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class ProgressBar;
class HistoryWindow;
class ListViewport;
class QVBoxLayout;

// The main window's state and every operation a user can trigger. Built on a top-level
// widget, it reads the data file once, shows today's marks for each task, and writes the
// whole document back right after every change.
class App : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    App(QWidget *root, const QString &data_file, Clock clock = &QDateTime::currentDateTime);

    // Why the data file can't be used, or empty. When set, the window was left unbuilt and
    // must not be shown.
    QString startup_error() const { return load_error; }

    // The session is ending and no question can be asked: a change still unsaved after a
    // failed save is tried once more. Says on stderr when it is lost, and returns false.
    bool save_before_quit();

    // Rows and marks
    void refresh();
    void select_item(const QString &name);
    void save_today();
    void update_progress();

    // List commands
    void add_item();
    void remove_item();
    void move_up();
    void move_down();
    void clear_checks();
    void end_of_day();

    // The history window, opened or raised.
    void show_history();

signals:
    // The rows were built anew: the list, today's marks or the day itself may have changed.
    void record_changed();
    // Today's entry alone was written anew (a flip, End of Day).
    void todays_entry_changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build_ui();
    void show_window_menu(const QPoint &pos);
    void build_heading(QVBoxLayout *layout);
    void build_list(QVBoxLayout *layout);
    void build_progress(QVBoxLayout *layout);
    void build_selection_row(QVBoxLayout *layout);
    void build_command_buttons(QVBoxLayout *layout);
    bool show_marks(const QSet<QString> &done_names);
    void show_tasks(const QStringList &names, const QSet<QString> &done_names);
    void _scroll_to_item(const QString &name);
    void _debug_toggle(const QString &name);
    void move_selected(int step);
    void defer(int msec, const std::function<void()> &work);
    bool save_data();
    bool write_document(QString *reason);
    bool confirm_close();
    void check_date();
    bool roll_over();
    bool day_is_current() const;
    QString current_day() const;
    QDate today_date() const;
    bool today_entry_writable();
    void arm_midnight_timer();
    QStringList today_done() const;
    bool ask(const QString &title, const QString &text);
    void inform(const QString &title, const QString &text);
    void warn(const QString &text);

    QWidget *root;
    QString data_file;
    Clock clock;
    QString load_error;
    DocumentWriter writer;
    bool unsaved_change = false;

    Document data;
    QString today;
    QHash<QString, bool> check_vars; // each row's mark, which its check box shows
    std::optional<QString> selected_item;
    QHash<QString, TaskRow *> row_frames;
    QList<TaskRow *> rows; // in list order
    ListViewport *canvas = nullptr;
    QWidget *inner = nullptr;
    QLabel *progress_label = nullptr;
    ProgressBar *prog_canvas = nullptr;
    QLabel *sel_label = nullptr;
    QLabel *date_label = nullptr;
    TaskRow::Metrics row_metrics{};
    HistoryWindow *history_window = nullptr;
    QTimer midnight_timer{this};
};
