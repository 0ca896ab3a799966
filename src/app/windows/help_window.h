#pragma once

#include <QStringList>

class QDialog;
class QWidget;

namespace vidorel::app {

// The five steps of a run, in order, without their numbers.
QStringList help_steps();

// "راهنمای برنامه", 480 × 520: how to use the program and what it makes.
// Made, not shown; it deletes itself when closed.
QDialog* make_help_window(QWidget* parent);
void show_help(QWidget* parent);

}  // namespace vidorel::app
