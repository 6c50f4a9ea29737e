#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QWidget;

// Brings the running copy's window forward when a second copy is started on the same data
// file: the running copy listens on a local socket named after the file, and the second asks
// it to raise its window instead of showing a second one.
class WindowRaiser : public QObject {
    Q_OBJECT
public:
    // Listens for requests to raise `window`, for the copy that holds the data file's lock.
    WindowRaiser(const QString &data_file, QWidget *window);

    // Asks the copy running on `data_file` to raise its window; false when none answers.
    static bool ask_running_copy(const QString &data_file);

private:
    void answer();

    QLocalServer *server;
    QWidget *window;
};
