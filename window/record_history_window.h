#pragma once

class DailyRecord;
class HistoryWindow;
class QWidget;

// A history window over `record`, owned by `parent`: it follows the record's changes while it
// is shown, and what the user changes there is asked of the record.
HistoryWindow *history_window_of(DailyRecord *record, QWidget *parent);
