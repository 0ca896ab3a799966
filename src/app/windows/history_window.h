#pragma once

#include <QString>
#include <cstddef>

#include "common/json_io.h"

namespace vidorel::app {

class MainWindow;

// File ▸ History: the looked-up titles, newest first, from which one can be
// put back into a link row, deleted, or the whole history cleared. An empty
// history shows only an information box. The window ("history_window") is
// modal over the main window, deletes itself when closed, and relabels its
// header and buttons when the language switches.
void show_history_window(MainWindow* window);

// A history row as the list shows it: the titles, year and date each a run of
// their own inside the right-to-left row.
QString shown_history_row(std::size_t number, const Json& entry);

// Gives File ▸ History its action.
void install_history_window(MainWindow* window);

}  // namespace vidorel::app
