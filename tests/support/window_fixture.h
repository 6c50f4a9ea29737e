#pragma once

// A running window on a data file in a temporary folder, with a clock the test sets.

#include "store/daily_record.h"
#include "store/document_store.h"
#include "tests/support/files.h"
#include "window/main_window.h"
#include "window/message_box.h"
#include "window/task_row.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

class WindowFixture {
public:
    // Starts the window on a file holding `content`, or on no file when it is empty. When the
    // file can't be used, there is no window and `startup_error` says why.
    explicit WindowFixture(const QByteArray &content = {},
                           const QDateTime &start = QDateTime(QDate(2024, 3, 1), QTime(12, 0)))
        : now(start)
        , path(folder.filePath(QStringLiteral("tallyrow_data.json")))
    {
        if (!content.isEmpty() && !write_file(path, content))
            qWarning("the data file could not be written");
        record = DailyRecord::open(path, &startup_error, [this] { return now; });
        if (!record)
            return;
        window = std::make_unique<MainWindow>(record.get());
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("the window was not exposed");
        if (!wait_for_deferred_work())
            qWarning("the start-up's deferred view restore did not run");
    }

    // Waits until the work the window put off (restoring the view after a rebuild, scrolling a
    // selected row into view) has run.
    bool wait_for_deferred_work() const
    {
        return QTest::qWaitFor([this] {
            return window->findChildren<QTimer *>(QStringLiteral("deferred")).isEmpty();
        });
    }

    // The file as the user's members stand in it, and whole.
    QByteArray file_bytes() const { return without_sync_member(read_file(path)); }
    QByteArray whole_file_bytes() const { return read_file(path); }
    bool file_exists() const { return QFile::exists(path); }
    Json file() const { return without_sync_member(Json::parse(whole_file_bytes().toStdString())); }

    // The rows the list shows, top to bottom.
    QList<TaskRow *> rows() const
    {
        QList<TaskRow *> shown =
            widget("list_rows")->findChildren<TaskRow *>(Qt::FindDirectChildrenOnly);
        std::stable_sort(shown.begin(), shown.end(),
                         [](const TaskRow *a, const TaskRow *b) { return a->y() < b->y(); });
        return shown;
    }
    TaskRow *row(const QString &name) const
    {
        for (TaskRow *row : rows()) {
            if (row->name() == name)
                return row;
        }
        return nullptr;
    }
    // A row is its task's check box.
    QCheckBox *check_box(const QString &name) const { return row(name); }
    QStringList shown_names() const
    {
        QStringList names;
        for (const TaskRow *row : rows())
            names.append(row->name());
        return names;
    }
    QStringList marked_names() const
    {
        QStringList names;
        for (const QString &name : shown_names()) {
            if (check_box(name)->isChecked())
                names.append(name);
        }
        return names;
    }
    template <typename T = QWidget> T *widget(const char *name) const
    {
        return window->findChild<T *>(QString::fromLatin1(name));
    }
    QString text_of(const char *name) const { return widget<QLabel>(name)->text(); }
    QPushButton *button(const char *name) const { return widget<QPushButton>(name); }

    QDateTime now;
    QTemporaryDir folder;
    QString path;
    QString startup_error;
    std::unique_ptr<DailyRecord> record;
    std::unique_ptr<MainWindow> window;
};

// A data file of these tasks, with `done` marked on `day`.
inline QByteArray data_file(const QStringList &items, const QStringList &done = {},
                            const char *day = "2024-03-01")
{
    Document document = empty_document();
    for (const QString &name : items)
        document.items().push_back(name.toStdString());
    set_done_on(document, day, done);
    return QByteArray::fromStdString(written_form(document));
}

inline QStringList numbered_tasks(int count)
{
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names.append(QStringLiteral("Task %1").arg(i));
    return names;
}

inline QImage pixels_of(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

inline QColor background_of(QWidget *widget)
{
    return widget->palette().color(QPalette::Window);
}

// The look every window test runs with, as the program does.
inline void use_fusion()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

// What a dialog showed before the test answered it.
struct SeenDialog {
    QString title;
    QString text;
    QString class_name;
};

// Where, from the left, the character at `position` of a message box's text line `line` is
// drawn; -1 when the box shows no such line.
inline qreal x_in_message_text(QWidget *box, int line, int position)
{
    const auto *view = box->findChild<QPlainTextEdit *>(QStringLiteral("message_text"));
    if (!view)
        return -1;
    const QTextBlock block = view->document()->findBlockByNumber(line);
    if (!block.isValid())
        return -1;
    view->document()->documentLayout()->blockBoundingRect(block); // lays it out
    if (!block.layout() || block.layout()->lineCount() == 0)
        return -1;
    return block.layout()->lineAt(0).cursorToX(position);
}

// Answers the next modal dialog once it is open: `answer` gets the dialog and acts on it.
inline void when_dialog_opens(SeenDialog *seen, std::function<void(QWidget *)> answer)
{
    auto *timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [timer, seen, answer] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        timer->stop();
        timer->deleteLater();
        if (seen) {
            seen->title = dialog->windowTitle();
            seen->class_name = QString::fromLatin1(dialog->metaObject()->className());
            if (auto *box = qobject_cast<QMessageBox *>(dialog))
                seen->text = box->text();
        }
        answer(dialog);
    });
    timer->start(5);
}

// Presses one of a message box's standard buttons.
inline void when_box_opens(SeenDialog *seen, QMessageBox::StandardButton answer)
{
    when_dialog_opens(seen, [answer](QWidget *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        if (box && box->button(answer))
            QTest::mouseClick(box->button(answer), Qt::LeftButton);
        else
            dialog->close();
    });
}

struct MenuItem {
    QString text;
    QString tool_tip;
};

// The colour most of `widget` is painted in, as it draws itself.
inline QColor painted_ground(QWidget *widget)
{
    const QImage image = widget->grab().toImage();
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    }
    QRgb most = 0;
    for (auto count = counts.cbegin(); count != counts.cend(); ++count) {
        if (count.value() > counts.value(most))
            most = count.key();
    }
    return QColor::fromRgb(most);
}

// Opens the menu of the right button over `widget` and chooses its item `text`; gives every
// item offered, and the colour the menu's ground is painted in, in `ground`.
inline QList<MenuItem> choose_from_menu(QWidget *widget, const QString &text,
                                        QColor *ground = nullptr, QPoint at = QPoint(5, 5))
{
    QList<MenuItem> offered;
    auto *timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [timer, &offered, text, ground] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        if (ground)
            *ground = painted_ground(menu);
        timer->stop();
        timer->deleteLater();
        QAction *chosen = nullptr;
        for (QAction *action : menu->actions()) {
            offered.append({action->text(), action->toolTip()});
            if (action->text() == text)
                chosen = action;
        }
        menu->close();
        if (chosen)
            chosen->trigger();
    });
    timer->start(5);
    QContextMenuEvent press(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &press);
    return offered;
}

// Presses one of the window's buttons and answers the message box it opens with `answer`,
// without showing it; gives what the box said, or nothing when no box was opened.
inline SeenDialog press_and_answer(WindowFixture &fixture, const char *button,
                                   QMessageBox::StandardButton answer)
{
    MessageBox::set_next_answer(answer);
    QTest::mouseClick(fixture.button(button), Qt::LeftButton);
    const MessageBox::Answered answered = MessageBox::last_answered();
    MessageBox::set_next_answer(std::nullopt);
    return {answered.title, answered.text,
            answered.title.isEmpty() ? QString() : QStringLiteral("QMessageBox")};
}
