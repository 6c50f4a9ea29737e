#pragma once

#include <QWidget>

class QScrollBar;

// A window onto the rows' container. The container keeps its natural size at the top-left
// of a scroll region as large as itself; the view is told by the offset of its top edge, which
// is kept between 0 and the region's height less the viewport's. When everything fits, that
// range runs below 0, so the rows may stand lower with empty space above them.
class ListViewport : public QWidget {
    Q_OBJECT
public:
    ListViewport(QScrollBar *scroll_bar, QWidget *parent);

    // The container the rows are put in.
    QWidget *contents() const { return inner; }

    // The view's top in pixels from the region's top.
    int view_top() const { return top; }
    // The view's top as a share of the region's height, never below 0.
    double top_fraction() const;
    void move_to_fraction(double fraction);
    // Scrolls the least that shows `child` of the contents whole: a child partly below the
    // view comes up until its bottom meets the viewport's bottom edge, one partly above comes
    // down until its top meets the top edge. While the contents fit, nothing moves.
    void ensure_visible(const QWidget *child);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void set_view_top(int new_top);
    int region_height() const;

    QWidget *inner;
    QScrollBar *scroll_bar;
    int top = 0;
};
