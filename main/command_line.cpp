/*
 * Turns the arguments after the program's name into a CommandLine and supplies the texts for help
 * and version. The parser walks the list once, left to right, filling in one result whose action
 * starts as Run. An error ends the walk at once, so a bad argument is refused even after --help.
 * Nothing here touches a file or prints; main acts on the result.
 */
#include "main/command_line.h"

#include <QCoreApplication>

namespace {

QString tr(const char *text)
{
    // Parsing runs before main makes an application object; with no translator installed,
    // translate gives back the text unchanged.
    return QCoreApplication::translate("CommandLine", text);
}

} // namespace

CommandLine parse_command_line(const QStringList &arguments)
{
    CommandLine line;
    // Returns a copy of the result so far, so `return refuse(...)` both records the error and ends
    // the parse.
    const auto refuse = [&line](const QString &error) {
        line.action = CommandLine::Action::Refuse;
        line.error = error;
        return line;
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == u"--help" || argument == u"-h") {
            // Set without a condition, so help wins over any other action, whichever comes first.
            line.action = CommandLine::Action::ShowHelp;
        } else if (argument == u"--version") {
            // Run means no action has been chosen yet: of `--remind --version` the first, Remind,
            // stays.
            if (line.action == CommandLine::Action::Run)
                line.action = CommandLine::Action::ShowVersion;
        } else if (argument == u"--remind") {
            if (line.action == CommandLine::Action::Run)
                line.action = CommandLine::Action::Remind;
        } else if (const bool import = argument == u"--import" || argument.startsWith(u"--import=");
                   import || argument == u"--export" || argument.startsWith(u"--export=")) {
            // 0 when there is no "="; otherwise the index just after the first one, so
            // `--import=a=b` gives 9 and the file "a=b".
            const qsizetype joined = argument.indexOf(u'=') + 1;
            const QString needs = import
                                      ? tr("the option --import needs the path of a file to import")
                                      : tr("the option --export needs the path of a file to write");
            if (joined == 0 && i + 1 == arguments.size())
                return refuse(needs);
            QString &file = import ? line.import_file : line.export_file;
            // The separate form takes the next argument whatever it looks like: `--import --help`
            // names a file "--help". The increment keeps the loop from reading it again as an
            // option.
            file = joined > 0 ? argument.mid(joined) : arguments[++i];
            if (file.isEmpty())
                return refuse(needs);
            // The path is stored even when an earlier action stays in force.
            if (line.action == CommandLine::Action::Run)
                line.action = import ? CommandLine::Action::Import : CommandLine::Action::Export;
        } else if (argument == u"--data" || argument.startsWith(u"--data=")) {
            const bool joined = argument.startsWith(u"--data=");
            if (!joined && i + 1 == arguments.size())
                return refuse(tr("the option --data needs the path of a data file"));
            // 7 is the length of "--data="; a repeated --data replaces the earlier path.
            line.data_file = joined ? argument.mid(7) : arguments[++i];
            // An empty path would otherwise read as no --data at all, and main would use the usual
            // place.
            if (line.data_file.isEmpty())
                return refuse(tr("the option --data needs the path of a data file"));
        } else if (argument.startsWith(u'-')) {
            // Also reached by a lone "-" and by forms such as `--help=x`.
            return refuse(tr("unknown option \"%1\"").arg(argument));
        } else {
            return refuse(tr("unexpected argument \"%1\"").arg(argument));
        }
    }
    return line;
}

QString help_text()
{
    return tr("Usage: tallyrow [--data PATH] [--remind | --import FILE | --export FILE]\n"
              "Tick off your recurring tasks, day by day.\n"
              "\n"
              "  --data PATH  keep the list and its history in the file PATH\n"
              "  --remind     say in a desktop notification how many of today's tasks are\n"
              "               left, and exit (the reminder's timer runs this); a running\n"
              "               copy says it instead\n"
              "  --import FILE  import another tracker's file (Loop Habit Tracker's backup or\n"
              "               CSV export, HabitBull's CSV, Tickmate's backup) into the\n"
              "               list, say what came, and exit; a running copy imports it\n"
              "               instead\n"
              "  --export FILE  write the list for other trackers, by FILE's ending: .zip\n"
              "               (Loop's CSV export), .db (a Loop backup) or .csv (a table of\n"
              "               days), and exit; the data file is only read\n"
              "  --help       show this help and exit\n"
              "  --version    show the version and exit\n"
              "\n"
              "Without --data, the data file is tallyrow_data.json beside the program when one\n"
              "is there or the program's folder is writable, and otherwise\n"
              "$XDG_DATA_HOME/tallyrow/tallyrow_data.json (~/.local/share/tallyrow/...).\n");
}

QString version_text()
{
    // TALLYROW_VERSION must be a string literal, as QStringLiteral builds its data at compile
    // time.
    return QStringLiteral("tallyrow %1\n").arg(QStringLiteral(TALLYROW_VERSION));
}
