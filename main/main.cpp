#include "store/daily_record.h"
#include "store/instance_lock.h"
#include "window/main_window.h"
#include "window/quit_signals.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QMessageBox>
#include <QStyleFactory>

namespace {

// Shown before the window exists, when the program can't go on.
void show_startup_error(const QString &text)
{
    QMessageBox box(QMessageBox::Critical, QApplication::translate("main", "Daily Tallyrow"), text);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    // One look everywhere, so that the window's colours are the ones the user sees.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // The icon of the window and of every dialog, and the menu entry the desktop matches it to.
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64})
        icon.addFile(QStringLiteral(":/icons/tallyrow-%1.png").arg(size));
    QApplication::setWindowIcon(icon);
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tallyrow.Tallyrow"));

    const QString data_file =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tallyrow_data.json"));

    InstanceLock lock(data_file);
    QString error;
    if (!lock.acquire(&error)) {
        show_startup_error(error);
        return 1;
    }
    const std::unique_ptr<DailyRecord> record = DailyRecord::open(data_file, &error);
    if (!record) {
        show_startup_error(error);
        return 1;
    }

    MainWindow window(record.get());
    // At logout: end as a closed window does, without the close question nobody could answer.
    QuitSignals quit_signals;
    QObject::connect(&quit_signals, &QuitSignals::received, record.get(),
                     [&record] { QCoreApplication::exit(record->save_before_quit() ? 0 : 1); });

    window.show();
    return application.exec();
}
