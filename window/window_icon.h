#pragma once

#include <QIcon>

// The program's icon in the sizes a window and its dialogs show, made from pixels decoded when
// the program was built, so that no image is read at start.
QIcon window_icon();
