/*
 * Asks for a range of days and a note, and keeps the answers for the caller to read once exec()
 * has returned Accepted. When one date field moves, it corrects the other, so that from() and to()
 * stay in order and within the longest length. Both buttons that accept give the same result code;
 * taken_off tells them apart, and note() turns it into a note or none.
 */
#include "window/days_off_dialog.h"

#include "store/daily_record.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

DaysOffDialog::DaysOffDialog(const QDate &from, const std::optional<QString> &note, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Days Off"));
    setObjectName(QStringLiteral("days_off_dialog"));
    from_edit = new QDateEdit(from);
    from_edit->setObjectName(QStringLiteral("from"));
    to_edit = new QDateEdit(from);
    to_edit->setObjectName(QStringLiteral("to"));
    for (QDateEdit *edit : {from_edit, to_edit}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    // The range never runs backwards, nor longer than a year.
    const auto keep_in_range = [this](QDateEdit *moved) {
        // Both ends count, hence the 1 in the sums. The field just moved stands and the other
        // gives way: with 10 to 12 March, a first day moved to 15 March makes the last one 15
        // March too. Setting the other field runs this again for that field, but the range fits by
        // then and nothing moves further.
        const QDate first = from_edit->date(), last = to_edit->date();
        const QDate furthest = first.addDays(DailyRecord::longest_days_off - 1);
        if (moved == from_edit && (last < first || last > furthest))
            to_edit->setDate(last < first ? first : furthest);
        if (moved == to_edit && (first > last || last > furthest))
            from_edit->setDate(first > last ? last
                                            : last.addDays(1 - DailyRecord::longest_days_off));
    };
    connect(from_edit, &QDateEdit::dateChanged, this,
            [this, keep_in_range] { keep_in_range(from_edit); });
    connect(to_edit, &QDateEdit::dateChanged, this,
            [this, keep_in_range] { keep_in_range(to_edit); });
    note_edit = new QLineEdit(note.value_or(QString()));
    note_edit->setObjectName(QStringLiteral("note"));
    note_edit->setPlaceholderText(tr("Holiday"));
    note_edit->setMaxLength(DaysOff::longest_note);

    auto *form = new QFormLayout;
    form->addRow(tr("From:"), from_edit);
    form->addRow(tr("To:"), to_edit);
    form->addRow(tr("Note:"), note_edit);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
    // A button with ActionRole does not make the box emit accepted, so each handler sets taken_off
    // and then calls accept() itself.
    QPushButton *take_off = buttons->addButton(tr("Take Off"), QDialogButtonBox::ActionRole);
    take_off->setObjectName(QStringLiteral("take_off"));
    QPushButton *not_off = buttons->addButton(tr("Not Off"), QDialogButtonBox::ActionRole);
    not_off->setObjectName(QStringLiteral("not_off"));
    connect(take_off, &QPushButton::clicked, this, [this] {
        taken_off = true;
        accept();
    });
    connect(not_off, &QPushButton::clicked, this, [this] {
        taken_off = false;
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Once in the dialog: a button is its default only there, and Enter means Take Off.
    take_off->setDefault(true);
}

QDate DaysOffDialog::from() const
{
    return from_edit->date();
}

QDate DaysOffDialog::to() const
{
    return to_edit->date();
}

std::optional<QString> DaysOffDialog::note() const
{
    // Empty text is still a note, for days taken off without a word; only nullopt means not off.
    if (!taken_off)
        return std::nullopt;
    return note_edit->text().trimmed();
}
