#pragma once

#include <QWidget>

class QLabel;

// "Selected:" with the selected task's name, shortened, and the buttons that move it.
class SelectionRow : public QWidget {
    Q_OBJECT
public:
    explicit SelectionRow(QWidget *parent = nullptr);

    void show_selection(const QString &name);
    // "(none)".
    void show_no_selection();

signals:
    // Up is -1, down +1.
    void move_wanted(int step);

private:
    QLabel *selection_label;
};
