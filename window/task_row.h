#pragma once

#include <QCheckBox>
#include <QMargins>
#include <QRawFont>

// One task's row in the list: a check box with the task's name, on the row's colour, drawn
// inside the row's margins. A left press anywhere on the row asks for the task to be
// selected; a double click on the box or its name asks for its mark to be flipped. The box
// never toggles itself: whatever else toggles it (a screen reader's Toggle action) asks for
// the flip too, so that every change of a mark is saved.
//
// One widget, not a row holding a check box: a list of thousands is made and shown in half
// the time.
class TaskRow : public QCheckBox {
    Q_OBJECT
public:
    // The sizes every row of a list shares.
    struct Metrics {
        int check_width;  // of the box with its name, in pixels
        int check_height; // of one whose name the list's own font draws whole
        int name_room;    // how wide a name may be before the box's edge cuts it off
        QRawFont font;    // the list's own font, without the fonts that stand in for it
    };
    static Metrics metrics_for(QWidget *list);

    TaskRow(const QString &name, bool done, bool selected, const Metrics &metrics, QWidget *parent);

    const QString &name() const { return task; }
    // Where the box and its name are drawn and take a double click: the row less its margins.
    QRect box() const { return rect().marginsRemoved(margins); }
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
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void toggled_elsewhere(bool checked);
    void show_tooltip();
    void set_hovered(bool hovered);
    void show_colours();

    static constexpr QMargins margins{4, 2, 4, 2};

    QString task;
    QString note;
    Metrics list_metrics;
    int check_height;          // of the box with this row's name
    bool name_cut_off = false; // by the box's edge
    // What the row shows, known without asking the widgets: a refresh of thousands of rows
    // compares it for each.
    bool is_done = false;
    bool is_selected = false;
    bool is_hovered = false; // the pointer rests on the box or its name
};
