#pragma once

#include <QString>

// The data file when none is given: beside the program wherever that works (a data file is
// already there, or the program's folder is writable and not a system folder under /usr or
// /opt), so that a copy kept in a folder of its own keeps its list with it; otherwise, as for
// a program installed for the whole system, in the user's data folder (`user_data_folder`,
// $XDG_DATA_HOME or ~/.local/share). Where no list is there yet but one is beside a copy
// installed for the user alone (`own_install_folder`, where scripts/install.sh puts it), that
// list is used, so that installing the package afterwards does not hide it.
QString default_data_file(const QString &program_folder, const QString &user_data_folder,
                          const QString &own_install_folder);

// The running program's folder, known before the application object is made (which is where
// Qt would look for it too).
QString program_folder();

// Makes the folder of `data_file` when it is missing, readable by its owner alone; false, and
// why, when it can't be made.
bool make_data_folder(const QString &data_file, QString *error);

// Where the lock that keeps a second copy off the data file lives: the user's runtime folder,
// which no other user can write to, else a folder in the user's cache. No sync tool looks in
// either.
QString lock_folder();
