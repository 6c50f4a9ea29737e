#pragma once

#include <QHash>
#include <QWidget>

class DailyRecord;
class HistoryWindow;
class ProgressBar;
class QLabel;
class QVBoxLayout;
class RecordWarnings;
class SelectionRow;
class TaskList;
class TaskRow;
class WindowCommands;

// The main window: the heading and date, the list of tasks, the progress, the selected task
// and the commands. It shows the record and turns the user's actions into its operations.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(DailyRecord *record, QWidget *parent = nullptr);

    // The settings dialog.
    void show_settings();
    // The history window, opened or raised.
    void show_history();
    // The data file's folder in the desktop's file manager.
    void show_data_file_folder();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void build_heading(QVBoxLayout *layout);
    void build_list(QVBoxLayout *layout);
    void build_progress(QVBoxLayout *layout);
    void build_selection_row(QVBoxLayout *layout);
    void build_command_buttons(QVBoxLayout *layout);
    void connect_record();

    void show_list();
    void show_marks();
    void show_progress();
    void ask_for_task(const QString &name);
    void flip_or_ask_amount(const QString &name);
    QHash<QString, QString> row_texts() const;
    void ask_for_note(const QString &name);
    // Asks for another tracker's file, imports it, and says what came.
    void ask_for_import();
    // Asks where to export the list, and in which kind, writes it, and says what went.
    void ask_for_export();

    // Commands
    void add_task();
    void remove_task();
    void move_selected(int step);
    void clear_all();
    void end_of_day();
    void rename_chosen();
    void rename_task(const QString &name);

    void forget_selection_of_gone_task();
    const TaskRow *row_at(const QPoint &position) const;

    DailyRecord *record;
    WindowCommands *commands = nullptr;
    QLabel *date_label = nullptr;
    TaskList *task_list = nullptr;
    QLabel *progress_label = nullptr;
    ProgressBar *progress_bar = nullptr;
    SelectionRow *selection_row = nullptr;
    RecordWarnings *warnings = nullptr;
    HistoryWindow *history_window = nullptr;
    QString merge_note; // what was last merged from elsewhere, and when
};
