#pragma once

#include "store/task_tallies.h"

#include <QString>
#include <QWidget>

#include <vector>

// One picture of a task's tallies, painted in the window's colours: bars of days done in front
// of the days due, or amounts as a line against the target. Done bars are filled and due ones
// outlined, the amounts' line solid with a dot a day and the target's dashed: none of it rests
// on colour alone. A bar or a day says its figures as a tool tip.
class TallyChart : public QWidget {
    Q_OBJECT
public:
    struct Bar {
        QString label; // under the bar; empty for none
        QString name;  // "Week of 2024-03-04"
        int done = 0;
        int due = 0;
    };

    explicit TallyChart(QWidget *parent = nullptr);

    void show_bars(std::vector<Bar> bars);
    void show_amounts(std::vector<TaskTallies::Amount> amounts, const QString &unit);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QRect plot_area() const;
    void paint_bars(QPainter &painter, const QRect &plot) const;
    void paint_amounts(QPainter &painter, const QRect &plot) const;
    void paint_legend(QPainter &painter) const;
    // Where the amount of `index` is drawn.
    QPointF amount_point(const QRect &plot, size_t index) const;
    QString tip_at(const QPoint &point) const;

    std::vector<Bar> bars;
    std::vector<TaskTallies::Amount> amounts;
    QString unit;
    double lowest = 0, highest = 1; // of the amounts' scale
};
