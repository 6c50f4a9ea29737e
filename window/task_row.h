#pragma once

#include <QMargins>
#include <QRawFont>
#include <QWidget>

class QCheckBox;

// One task's row in the list: a check box with the task's name, on the row's colour. A left
// press anywhere on the row asks for the task to be selected; a double click on the check
// box asks for its mark to be flipped. The box never toggles itself: whatever else toggles
// it (a screen reader's Toggle action) asks for the flip too, so that every change of a mark
// is saved.
class TaskRow : public QWidget {
    Q_OBJECT
public:
    // The sizes every row of a list shares.
    struct Metrics {
        int check_width;  // of the check box, in pixels
        int check_height; // of one whose name the list's own font draws whole
        int name_room;    // how wide a name may be before the box's edge cuts it off
        QRawFont font;    // the list's own font, without the fonts that stand in for it
    };
    static Metrics metrics_for(QWidget *list);

    TaskRow(const QString &name, bool done, bool selected, const Metrics &metrics, QWidget *parent);

    const QString &name() const { return task; }
    QCheckBox *check_box() const { return check; }
    // Makes the row stand for `name`, changing only what differs from what it shows.
    void show_task(const QString &name, bool done, bool selected);
    void set_done(bool done);
    void set_selected(bool selected);
    // Why the task is not due today ("skipped today"), in the tooltip and for a screen reader;
    // empty when it is due.
    void set_note(const QString &note);
    // The same for every row whose name the list's font draws whole: a list of thousands is
    // placed without laying out each name.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void select_requested(const QString &name);
    void flip_requested(const QString &name);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Beside the check box a double click counts as two presses: Qt delivers the second here too.
    void mousePressEvent(QMouseEvent *event) override;

private:
    void toggled_elsewhere(bool checked);
    void show_tooltip();

    static constexpr QMargins margins{4, 2, 4, 2};

    QString task;
    QString note;
    QCheckBox *check;
    Metrics list_metrics;
    int check_height;          // of the box with this row's name
    bool name_cut_off = false; // by the box's edge
    // What the row shows, known without asking the widgets: a refresh of thousands of rows
    // compares it for each.
    bool is_done = false;
    bool is_selected = false;
};
