#pragma once

#include <QWidget>

// A flat bar filled from the left in proportion to the share of tasks done.
class ProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit ProgressBar(QWidget *parent = nullptr);

    void set_fraction(double fraction);
    // Width of the filled part in pixels, unrounded.
    double filled_width() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double fraction = 0.0;
};
