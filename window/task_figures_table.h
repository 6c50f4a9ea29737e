#pragma once

#include "store/figures.h"

#include <QTableWidget>

// Each task's streaks and counts, one row a task, sortable by any column: a figure's column
// largest first at its first click.
class TaskFiguresTable : public QTableWidget {
    Q_OBJECT
public:
    explicit TaskFiguresTable(QWidget *parent = nullptr);

    // Shows `figures`, sorted by the column the user chose, if any.
    void show_figures(const QList<Figures::TaskFigures> &figures);

protected:
    void focusInEvent(QFocusEvent *event) override;
};
