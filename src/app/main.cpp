#include <QApplication>
#include <QMessageBox>

#include "app_data.h"
#include "community_links.h"
#include "install_config.h"
#include "language/language_switch.h"
#include "log.h"
#include "platform.h"
#include "qt_text.h"
#include "settings_store.h"
#include "startup/startup.h"

int main(int argc, char** argv) {
  using namespace vidorel;
  // Persian lines on a console read as text.
  platform::use_utf8_console();
  platform::return_large_blocks_to_system();
  QApplication application(argc, argv);
  application.setLayoutDirection(Qt::RightToLeft);

  // Without its data folder nothing later can run: stop with one clear message.
  try {
    common::open_log_file(common::get_app_data_dir() / "orvanta.log");
  } catch (const common::AppDataError& e) {
    QMessageBox::critical(nullptr, QStringLiteral("Vidorel"), app::qt(e.what()));
    return 3;
  }
  auto config = common::load_install_config();
  if (!config.config) {
    QMessageBox::critical(nullptr, QStringLiteral("Vidorel"),
                          app::qt("Configuration error: " + config.error));
    return 3;
  }
  common::set_install_config(*config.config);
  // The settings once; the post's community links and the language come from them.
  settings::load_user_settings();
  sharing::load_community_links();
  app::apply_start_language();

  app::Startup startup;
  startup.start();
  return application.exec();
}
