/*
 * Lays out a caption, a label for the selected name and two arrow buttons in one row. The row
 * holds no list and moves nothing: a click is passed on as a step through move_wanted, and the
 * label changes only when show_selection or show_no_selection is called.
 */
#include "window/selection_row.h"

#include "store/task_name.h"
#include "window/colour_button.h"
#include "window/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

using theme::make_label;

SelectionRow::SelectionRow(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // No spacing of the layout's own, so the gaps are exactly those added by addSpacing below.
    layout->setSpacing(0);
    layout->addWidget(make_label(tr("Selected:"), theme::selection_caption, theme::font(8)));
    layout->addSpacing(4);
    selection_label =
        make_label(tr("(none)"), theme::selection, theme::font(8, QFont::Normal, true));
    selection_label->setObjectName(QStringLiteral("selection_label"));
    // A fixed width keeps the arrows in place as names of different lengths are selected.
    selection_label->setFixedWidth(theme::character_width(selection_label->font(), 22));
    // At the left edge whatever the script: a label aligns a right-to-left name to the right.
    selection_label->setAlignment(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(selection_label);
    auto *up_button = new ColourButton(QStringLiteral("\u25B2"), theme::move_button, 6, 2);
    up_button->setObjectName(QStringLiteral("move_up"));
    // The button's text is just an arrow symbol, so a screen reader needs a name in words.
    up_button->setAccessibleName(tr("Move up"));
    auto *down_button = new ColourButton(QStringLiteral("\u25BC"), theme::move_button, 6, 2);
    down_button->setObjectName(QStringLiteral("move_down"));
    down_button->setAccessibleName(tr("Move down"));
    layout->addSpacing(2);
    layout->addWidget(up_button);
    layout->addSpacing(2 + 2);
    layout->addWidget(down_button);
    layout->addSpacing(2);
    connect(up_button, &QPushButton::clicked, this, [this] { emit move_wanted(-1); });
    connect(down_button, &QPushButton::clicked, this, [this] { emit move_wanted(+1); });
}

void SelectionRow::show_selection(const QString &name)
{
    selection_label->setText(shortened_task_name(name));
    // A name can lose part of itself in two ways: by the shortening, or, with wide letters, by
    // needing more pixels than the label has. Either one puts the full name in the tooltip.
    const bool cut = selection_label->text() != name ||
                     selection_label->fontMetrics().horizontalAdvance(selection_label->text()) >
                         selection_label->width();
    selection_label->setToolTip(cut ? name : QString());
}

void SelectionRow::show_no_selection()
{
    selection_label->setText(tr("(none)"));
    // Otherwise the previous task's full name would still appear over "(none)".
    selection_label->setToolTip(QString());
}
