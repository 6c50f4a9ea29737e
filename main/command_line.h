#pragma once

#include <QString>
#include <QStringList>

// What the program was asked to do on its command line.
struct CommandLine {
    enum class Action { Run, Remind, Import, Export, ShowHelp, ShowVersion, Refuse };
    Action action = Action::Run;
    QString data_file;   // --data; empty for the usual place
    QString import_file; // --import
    QString export_file; // --export
    QString error;       // why the command line is refused
};

// Reads the arguments after the program's name. Read before the application object exists,
// so that --help and --version answer without a display.
CommandLine parse_command_line(const QStringList &arguments);

QString help_text();
QString version_text();
