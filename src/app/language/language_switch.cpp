#include "app/language/language_switch.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>
#include <exception>
#include <optional>

#include "app/windows/message_box.h"
#include "common/log.h"
#include "i18n/translations.h"
#include "settings/settings_store.h"

namespace vidorel::app {
namespace {

// Only the two languages the table has; anything else reads Persian.
std::string known_language(const std::string& code) { return code == "en" ? "en" : "fa"; }

QPointer<QTranslator>& installed_translator() {
  static QPointer<QTranslator> translator;
  return translator;
}

std::string& translator_language() {
  static std::string language = "en";  // Qt's texts are English until a translation is loaded
  return language;
}

// Qt's translations lie in its own folder, or beside the program where the
// Windows package puts them.
bool load_qt_translation(QTranslator& translator, const QString& name) {
  const QStringList folders = {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                               QCoreApplication::applicationDirPath() + QStringLiteral("/translations")};
  for (const auto& folder : folders)
    if (translator.load(name, folder)) return true;
  return false;
}

void install_qt_translator(const std::string& language) {
  auto* application = QCoreApplication::instance();
  if (application == nullptr) return;
  if (auto& old = installed_translator(); old) {
    QCoreApplication::removeTranslator(old);
    delete old;
  }
  translator_language() = "en";
  auto* translator = new QTranslator(application);
  const QString name = language == "en" ? QStringLiteral("qtbase_en") : QStringLiteral("qtbase_fa");
  // Without the file Qt keeps its English texts.
  if (!load_qt_translation(*translator, name) || !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return;
  }
  installed_translator() = translator;
  translator_language() = language;
}

// The reason when the choice could not be written; the switch holds for
// this run all the same.
std::optional<std::string> store_language(const std::string& code) {
  std::string error;
  try {
    Json settings = settings::load_user_settings();
    if (!settings.is_object()) settings = Json::object();
    settings["language"] = code;
    if (settings::save_user_settings(settings, &error)) return std::nullopt;
  } catch (const std::exception& e) {
    error = e.what();
  }
  return error;
}

}  // namespace

LanguageNotifier& LanguageNotifier::instance() {
  static LanguageNotifier* notifier = new LanguageNotifier();
  return *notifier;
}

void set_language(const std::string& code) {
  i18n::set_current_language(code);
  const auto not_stored = store_language(code);
  install_qt_translator(known_language(code));
  try {
    emit LanguageNotifier::instance().menus_relabel_requested();
    emit LanguageNotifier::instance().language_changed();
  } catch (const std::exception& e) {
    common::log_debug(std::string("خطا در به‌روزرسانی UI: ") + e.what());
  }
  if (not_stored)
    show_error(QApplication::activeWindow(), QStringLiteral("ذخیره نشد"), save_failure_text(*not_stored));
}

void apply_start_language() {
  const std::string language =
      known_language(settings::setting_text(settings::load_user_settings(), "language"));
  i18n::set_current_language(language);
  install_qt_translator(language);
}

std::string qt_texts_language() { return translator_language(); }

}  // namespace vidorel::app
