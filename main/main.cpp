#include "main/command_line.h"
#include "main/data_location.h"
#include "store/daily_record.h"
#include "store/day_left.h"
#include "store/disk/data_file.h"
#include "store/disk/instance_lock.h"
#include "store/document/document_reader.h"
#include "store/exchange/list_export.h"
#include "window/desktop_notifier.h"
#include "window/main_window.h"
#include "window/quit_signals.h"
#include "window/reminder_settings.h"
#include "window/theme.h"
#include "window/window_icon.h"
#include "window/window_raiser.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <future>
#include <optional>

namespace {

// Shown before the window exists, when the program can't go on.
void show_startup_error(const QString &text)
{
    QMessageBox box(QMessageBox::Critical, QApplication::translate("main", "Daily Tallyrow"), text);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// Shown before the window, about a file that can be used but not quite as it is.
void show_startup_notice(const QString &text)
{
    QMessageBox box(QMessageBox::Warning, QApplication::translate("main", "Daily Tallyrow"), text);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void print(std::FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

// Only here is the data file's path decided; everything else is given it.
QString data_file_of(const CommandLine &command_line)
{
    if (!command_line.data_file.isEmpty())
        return QFileInfo(command_line.data_file).absoluteFilePath();
    return default_data_file(program_folder(),
                             QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
                             QDir::home().filePath(QStringLiteral(".local/lib/tallyrow")));
}

// Answers --help, --version or a wrong command line; none when the program is to run.
std::optional<int> answer_command_line(const CommandLine &command_line)
{
    switch (command_line.action) {
    case CommandLine::Action::ShowHelp:
        print(stdout, help_text());
        return 0;
    case CommandLine::Action::ShowVersion:
        print(stdout, version_text());
        return 0;
    case CommandLine::Action::Refuse:
        print(stderr, QApplication::translate("main", "tallyrow: %1\nTry \"tallyrow --help\".\n")
                          .arg(command_line.error));
        return 2;
    case CommandLine::Action::Run:
    case CommandLine::Action::Remind:
    case CommandLine::Action::Import:
    case CommandLine::Action::Export:
        break;
    }
    return std::nullopt;
}

void set_up_application()
{
    QApplication::setApplicationVersion(QStringLiteral(TALLYROW_VERSION));
    // One look everywhere, so that the window's colours are the ones the user sees.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // The icon of the window and of every dialog, and the menu entry the desktop matches it to.
    QApplication::setWindowIcon(window_icon());
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tallyrow.tallyrow"));
}

// What the user should know about a file that can be used, but not quite as it is.
void tell_about_the_file(const DailyRecord &record)
{
    const QString data_file = QDir::toNativeSeparators(record.data_file());
    if (const std::vector<std::string> &twice = record.document().days_read_twice();
        !twice.empty()) {
        QStringList days;
        for (const std::string &day : twice)
            days.append(QString::fromStdString(day));
        show_startup_notice(
            QApplication::translate("main", "The data file \"%1\" held these days twice: %2. The "
                                            "marks of both are kept, as one list for each day, and "
                                            "the file is written that way with your next change.")
                .arg(data_file, days.join(u", ")));
    }
    // A save writes a new file and renames it into place: other names of the file stay behind.
    if (const int names = names_of_file(record.data_file()); names > 1)
        show_startup_notice(
            QApplication::translate("main",
                                    "The data file \"%1\" has %2 names (hard links). Each change "
                                    "is saved under this name alone: the other names keep what "
                                    "the file holds now.")
                .arg(data_file)
                .arg(names));
}

// The data file read without the lock, which another copy may hold: nothing is written. None,
// and `told` says why, naming the file, when it can't be used.
std::optional<Document> read_without_lock(const QString &data_file, QString *told)
{
    QString problem;
    std::optional<Document> document = load_data(data_file, &problem);
    if (document)
        problem = document_problem(*document, day_key(QDate::currentDate()));
    if (problem.isEmpty())
        return document;
    *told = QCoreApplication::translate("main", "the data file \"%1\" can't be read: %2.")
                .arg(QDir::toNativeSeparators(data_file), problem);
    return std::nullopt;
}

// The reminder's timer: today's open tasks in a desktop notification, said by the running copy
// when there is one (it knows today's marks, and its notification opens its window), else
// from the file, read without the lock: nothing is written, and a click on it starts the
// program.
int remind(const QString &data_file)
{
    InstanceLock lock(data_file, lock_folder());
    if (WindowRaiser::ask_running_copy_to_remind(lock.lock_name()))
        return 0;
    if (!QFileInfo::exists(data_file))
        return 0; // no list yet: nothing to remind of
    QString problem;
    const std::optional<Document> document = read_without_lock(data_file, &problem);
    if (!document) {
        print(stderr, QStringLiteral("tallyrow: ") + problem + u'\n');
        return 1;
    }
    const DayLeft day_left = DayLeft::of(*document, QDate::currentDate());
    if (day_left.total == 0 ||
        (day_left.left.isEmpty() && ReminderSettings::load().only_when_tasks_left))
        return 0;
    bool clicked = false;
    if (!DesktopNotifier::notify_and_wait(day_left.reminder_text(), &clicked, &problem)) {
        print(stderr, QCoreApplication::translate("main", "tallyrow: the reminder can't be shown: "
                                                          "%1.\n")
                          .arg(problem));
        return 3;
    }
    // Clicked: the window, on the same file, in a process of its own that outlives this one.
    if (clicked && !QProcess::startDetached(QCoreApplication::applicationFilePath(),
                                            {QStringLiteral("--data"), data_file})) {
        print(stderr, QCoreApplication::translate("main", "tallyrow: Daily Tallyrow could not be "
                                                          "started from the reminder.\n"));
        return 3;
    }
    return 0;
}

// Imports another tracker's file without a window: into the running copy's list when there is
// one (it shows the change at once, and no two copies write the file), else into the file.
int import_file(const QString &data_file, const QString &file, bool usual_place)
{
    const QString source = QFileInfo(file).absoluteFilePath(); // the running copy is elsewhere
    const auto told = [](bool imported, const QString &text) {
        print(imported ? stdout : stderr,
              (imported ? text : QStringLiteral("tallyrow: ") + text) + u'\n');
        return imported ? 0 : 1;
    };
    QString error;
    if (usual_place && !make_data_folder(data_file, &error))
        return told(false, error);
    InstanceLock lock(data_file, lock_folder());
    if (!lock.acquire(&error)) {
        if (!lock.held_by_another_copy())
            return told(false, error);
        QString text;
        if (const std::optional<bool> imported =
                WindowRaiser::ask_running_copy_to_import(lock.lock_name(), source, &text))
            return told(*imported, text);
        return told(false, QCoreApplication::translate("main", "Daily Tallyrow is running on "
                                                               "\"%1\" and did not answer: "
                                                               "nothing was imported.")
                               .arg(QDir::toNativeSeparators(data_file)));
    }
    const std::unique_ptr<DailyRecord> record = DailyRecord::open(data_file, &error);
    if (!record)
        return told(false, error);
    record->save_only_while_held(&lock);
    QString failed, text;
    QObject::connect(record.get(), &DailyRecord::save_failed,
                     [&failed](const QString &reason) { failed = reason; });
    if (!record->import_file(source, &text))
        return told(false, text);
    if (record->has_unsaved_change())
        return told(false, QCoreApplication::translate("main", "The import could not be saved "
                                                               "to \"%1\": %2.")
                               .arg(QDir::toNativeSeparators(data_file), failed));
    return told(true, text);
}

// Writes the list for other trackers from the file, read without the lock: nothing is
// written to it.
int export_file(const QString &data_file, const QString &file)
{
    QString told;
    std::optional<Document> document;
    // A wrong --data would write an empty export over one the user has.
    if (!QFileInfo::exists(data_file))
        told = QCoreApplication::translate("main", "the data file \"%1\" can't be read: %2.")
                   .arg(QDir::toNativeSeparators(data_file),
                        QCoreApplication::translate("main", "there is no such file, so no list"));
    else if ((document = read_without_lock(data_file, &told)) &&
             export_document(*document, QDate::currentDate(), file, &told)) {
        print(stdout, told + u'\n');
        return 0;
    }
    print(stderr, QStringLiteral("tallyrow: ") + told + u'\n');
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.append(QFile::decodeName(argv[i]));
        // Bytes the encoding can't show are decoded into another name, of another file.
        if (QFile::encodeName(arguments.last()) != argv[i]) {
            print(stderr, QCoreApplication::translate(
                              "main", "tallyrow: the argument \"%1\" holds bytes that are not "
                                      "valid in this system's character encoding, so it can't "
                                      "be used as a file's name. Rename the file, or start "
                                      "tallyrow in a locale that can name it.\n")
                              .arg(arguments.last()));
            return 2;
        }
    }
    const CommandLine command_line = parse_command_line(arguments);
    if (const std::optional<int> status = answer_command_line(command_line))
        return *status;

    if (command_line.action == CommandLine::Action::Remind) {
        QCoreApplication application(argc, argv);
        return remind(data_file_of(command_line));
    }
    if (command_line.action == CommandLine::Action::Import) {
        QCoreApplication application(argc, argv);
        return import_file(data_file_of(command_line), command_line.import_file,
                           command_line.data_file.isEmpty());
    }
    if (command_line.action == CommandLine::Action::Export) {
        QCoreApplication application(argc, argv);
        return export_file(data_file_of(command_line), command_line.export_file);
    }
    // Read while the application object is made, and checked again once the lock is held.
    // The object sets the locale as it is made; set here first, the read never sees it change.
    std::setlocale(LC_ALL, "");
    const QString data_file = data_file_of(command_line);
    std::future<StampedRead> read = std::async(std::launch::async, load_stamped, data_file);
    QApplication application(argc, argv);
    set_up_application();

    QString error;
    // The usual place may be new; a place the user names must be there already.
    if (command_line.data_file.isEmpty() && !make_data_folder(data_file, &error)) {
        show_startup_error(error);
        return 1;
    }
    InstanceLock lock(data_file, lock_folder());
    if (!lock.acquire(&error)) {
        // Started again from the menu: the window already open is what the user wants.
        if (lock.held_by_another_copy() && WindowRaiser::ask_running_copy(lock.lock_name()))
            return 0;
        show_startup_error(error);
        return 1;
    }
    // Connected on a thread of its own while this one loads the fonts the window needs first:
    // the session bus, which the window takes a name on.
    std::future<void> bus = std::async(std::launch::async, [] { QDBusConnection::sessionBus(); });
    (void)QFontMetrics(theme::font(9)).height();
    const std::unique_ptr<DailyRecord> record =
        DailyRecord::open(data_file, read_again_if_changed(data_file, read.get()), &error);
    if (!record) {
        show_startup_error(error);
        return 1;
    }
    record->save_only_while_held(&lock);
    tell_about_the_file(*record);

    MainWindow window(record.get());
    bus.wait();
    auto *raiser = new WindowRaiser(lock.lock_name(), &window);
    raiser->import_by(
        [&record](const QString &file, QString *told) { return record->import_file(file, told); });
    auto *notifier = new DesktopNotifier(&window);
    QObject::connect(record.get(), &DailyRecord::merged_from_elsewhere, notifier,
                     [notifier](const QString &what) { notifier->notify(what); });
    QObject::connect(raiser, &WindowRaiser::remind_wanted, notifier, [&record, notifier] {
        const DayLeft day_left = record->left_today();
        if (day_left.total > 0 &&
            (!day_left.left.isEmpty() || !ReminderSettings::load().only_when_tasks_left))
            notifier->notify(day_left.reminder_text(), true);
    });
    QObject::connect(notifier, &DesktopNotifier::open_wanted, raiser, &WindowRaiser::Raise);
    // Once the window is shown: out of the synced folder's way, where no sync tool carries
    // them back.
    QTimer::singleShot(0, record.get(), [&record] {
        record->merge_conflict_copies_into(
            QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                .filePath(QStringLiteral("tallyrow/merged conflict copies")));
    });
    // At logout: end as a closed window does, without the close question nobody could answer.
    QuitSignals quit_signals;
    QObject::connect(&quit_signals, &QuitSignals::received, record.get(),
                     [&record] { QCoreApplication::exit(record->save_before_quit() ? 0 : 1); });

    window.show();
    return application.exec();
}
