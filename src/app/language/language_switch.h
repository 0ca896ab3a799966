#pragma once

#include <QObject>
#include <string>

namespace vidorel::app {

// Where the windows that follow the language hear of a switch.
class LanguageNotifier : public QObject {
  Q_OBJECT

 public:
  static LanguageNotifier& instance();

 signals:
  // First: menu bars rebuild and the main window sets its title again.
  void menus_relabel_requested();
  // Then: open windows with translated texts relabel themselves.
  void language_changed();

 private:
  LanguageNotifier() = default;
};

// Switches the menus, the windows that follow the language and Qt's own texts
// (standard buttons, file choosers) to code, and stores it under "language".
// An unknown code gives Persian; an unwritable settings file changes nothing
// but the file. Choosing the language in force does it all again.
void set_language(const std::string& code);

// Start-up, before the first menu bar: the language an earlier switch stored
// ("en", else Persian) and Qt's translation of its own texts for it.
void apply_start_language();

// The language Qt's own texts are in now: "fa" or "en".
std::string qt_texts_language();

}  // namespace vidorel::app
