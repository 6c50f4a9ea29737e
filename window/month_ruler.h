#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <utility>

// A row of month names over a map of weeks, each over its week's column.
class MonthRuler : public QWidget {
    Q_OBJECT
public:
    MonthRuler(int column_width, QWidget *parent);

    // The names at their columns, the first column `left` pixels in.
    void set_months(int left, const QList<std::pair<int, QString>> &columns);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int column_width;
    int offset = 0;
    QList<std::pair<int, QString>> months;
};
