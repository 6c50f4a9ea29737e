#pragma once

#include <QPushButton>

// A flat button of one colour with white text: a dotted white border while it has the
// keyboard focus, the text a pixel down and to the right while it is pressed.
class ColourButton : public QPushButton {
    Q_OBJECT

public:
    ColourButton(const QString &text, const QColor &colour, int padding_x, int padding_y,
                 QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor colour;
    QMargins padding; // around the text, inside the one-pixel border
};
