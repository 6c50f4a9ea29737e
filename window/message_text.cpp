#include "window/message_text.h"

#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace {

// What a window manager's title bar and frame may take of the screen's height, at the most.
constexpr int window_frame_allowance = 64;

} // namespace

void show_text_left_to_right(QMessageBox *box)
{
    // The label decides each line's direction by its first letter, and a label never scrolls.
    auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    auto *grid = qobject_cast<QGridLayout *>(box->layout());
    if (!label || !grid || grid->indexOf(label) < 0)
        return; // laid out otherwise: the label stays
    int row = 0, column = 0, row_span = 0, column_span = 0;
    grid->getItemPosition(grid->indexOf(label), &row, &column, &row_span, &column_span);

    auto *view = new QPlainTextEdit(box);
    view->setObjectName(QStringLiteral("message_text"));
    view->setReadOnly(true);
    view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    view->setFrameShape(QFrame::NoFrame);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setFont(label->font());
    QPalette palette = view->palette();
    palette.setColor(QPalette::Base, box->palette().color(QPalette::Window));
    palette.setColor(QPalette::Text, box->palette().color(QPalette::WindowText));
    view->setPalette(palette);
    QTextOption option = view->document()->defaultTextOption();
    option.setTextDirection(Qt::LeftToRight);
    view->document()->setDefaultTextOption(option);
    view->setPlainText(box->text());

    // As large as the text, but within the screen together with the rest of the box.
    const QFontMetrics metrics(view->font());
    const QStringList lines = box->text().split(u'\n');
    int text_width = 0;
    for (const QString &line : lines)
        text_width = std::max(text_width, metrics.horizontalAdvance(line));
    const int margins = 2 * static_cast<int>(view->document()->documentMargin()) + 2;
    int width = text_width + margins;
    int height = static_cast<int>(lines.size()) * metrics.lineSpacing() + margins;
    const QScreen *screen = box->parentWidget() ? box->parentWidget()->screen() : box->screen();
    const int rest_of_box = box->sizeHint().height() - label->sizeHint().height();
    const int room = screen->availableGeometry().height() - rest_of_box - window_frame_allowance;
    if (height > room) {
        height = std::max(room, metrics.lineSpacing() * 3);
        width += view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
    }
    view->setFixedSize(width, height);

    label->hide();
    grid->addWidget(view, row, column, row_span, column_span);
}
