/*
 * A dialog with one name field that closes on OK only when the caller's check has nothing against
 * the name. The check returns a reason or an empty text, and a reason is shown under the field
 * until the user edits it. The caller reads the name once the dialog is accepted.
 */
#include "window/rename_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

RenameDialog::RenameDialog(const QString &name, Refusal refusal, QWidget *parent)
    : QDialog(parent)
    , refusal_of(std::move(refusal))
    , name_edit(new QLineEdit(name))
    , refusal_label(new QLabel)
{
    setWindowTitle(tr("Rename Item"));
    setObjectName(QStringLiteral("rename_dialog"));
    auto *layout = new QVBoxLayout(this);
    auto *prompt = new QLabel(tr("Task name:"));
    prompt->setBuddy(name_edit);
    layout->addWidget(prompt);
    name_edit->selectAll();
    layout->addWidget(name_edit);
    refusal_label->setObjectName(QStringLiteral("refusal_label"));
    // Plain text, so that a refusal quoting a name such as "<b>x</b>" shows it as typed, not as
    // markup.
    refusal_label->setTextFormat(Qt::PlainText);
    refusal_label->setWordWrap(true);
    refusal_label->hide();
    layout->addWidget(refusal_label);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &RenameDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &RenameDialog::reject);
    layout->addWidget(buttons);
    // A refusal shown is gone once the name is typed anew.
    connect(name_edit, &QLineEdit::textEdited, refusal_label, &QLabel::hide);
    setMinimumWidth(320);
}

QString RenameDialog::typed_name() const
{
    return name_edit->text();
}

void RenameDialog::accept()
{
    // The callable must not be empty, as calling an empty std::function throws. The name is passed
    // as typed, spaces included.
    const QString refusal = refusal_of(typed_name());
    if (refusal.isEmpty()) {
        QDialog::accept();
        return;
    }
    refusal_label->setText(refusal);
    refusal_label->show();
    adjustSize(); // tall enough for the refusal, however it wraps
    name_edit->setFocus();
    name_edit->selectAll();
}
