#pragma once

class QMessageBox;

// Puts a message box's text into a read-only view of its own, in place of the box's label:
// every line reads left to right with task names of any script embedded in it, and a text
// taller than the screen scrolls inside the box instead of pushing the buttons off the
// screen. The text stays selectable and is copied exactly; title, icon and buttons are the
// box's own.
void show_text_left_to_right(QMessageBox *box);
