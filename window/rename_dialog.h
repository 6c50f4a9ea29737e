#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;

// Asks for a task's new name, like "Add Item" with the current name filled in. A name that
// can't be taken is refused in the dialog itself, which says why and stays open.
class RenameDialog : public QDialog {
    Q_OBJECT
public:
    // Says why a typed name can't be taken; empty when it can.
    using Refusal = std::function<QString(const QString &typed_name)>;

    RenameDialog(const QString &name, Refusal refusal, QWidget *parent);

    QString typed_name() const;

    void accept() override;

private:
    Refusal refusal_of;
    QLineEdit *name_edit;
    QLabel *refusal_label;
};
