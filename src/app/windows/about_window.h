#pragma once

class QDialog;
class QWidget;

namespace vidorel::app {

// Placeholders until the publisher names its own credits.
inline constexpr const char* DEVELOPER_NAME = "Vidorel team";
inline constexpr const char* DEVELOPER_HANDLE = "@vidorel_team";
inline constexpr const char* DEVELOPER_EMAIL = "support@vidorel.invalid";

// "درباره برنامه", 420 × 420: the version, the credits and what the program does.
// Made, not shown; it deletes itself when closed.
QDialog* make_about_window(QWidget* parent);
void show_about(QWidget* parent);

}  // namespace vidorel::app
