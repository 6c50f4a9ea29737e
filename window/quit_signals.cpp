#include "window/quit_signals.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Qt offers no way to hear Unix signals; a handler may only write to a descriptor, which the
// event loop then reads (the pattern of Qt's own documentation).
int signal_pipe[2] = {-1, -1};
constexpr int quit_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

extern "C" void on_quit_signal(int signal_number)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal_number);
    [[maybe_unused]] const ssize_t written = ::write(signal_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals(QObject *parent)
    : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signal_pipe) != 0) {
        qWarning("no channel for quit signals: a logout would end the program at once");
        return;
    }
    notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &QuitSignals::read_signal);

    struct sigaction action {};
    action.sa_handler = on_quit_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART; // a write or flush under way goes on
    for (const int signal_number : quit_signals)
        ::sigaction(signal_number, &action, nullptr);
}

QuitSignals::~QuitSignals()
{
    if (!notifier)
        return;
    for (const int signal_number : quit_signals)
        std::signal(signal_number, SIG_DFL);
    ::close(signal_pipe[0]);
    ::close(signal_pipe[1]);
    signal_pipe[0] = signal_pipe[1] = -1;
}

void QuitSignals::read_signal()
{
    unsigned char byte = 0;
    while (::read(signal_pipe[0], &byte, 1) == 1)
        emit received(byte);
}
