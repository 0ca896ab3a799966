#include <QApplication>
#include <QMessageBox>
#include <cstdlib>

#include "app/language/language_switch.h"
#include "app/main_window/main_window.h"
#include "app/qt_text.h"
#include "app/startup/single_instance.h"
#include "app/startup/startup.h"
#include "common/app_data.h"
#include "common/install_config.h"
#include "common/log.h"
#include "platform/platform.h"
#include "settings/settings_store.h"
#include "sharing/community_links.h"

int main(int argc, char** argv) {
  using namespace vidorel;
  // Persian lines on a console read as text.
  platform::use_utf8_console();
  platform::return_large_blocks_to_system();
  QApplication application(argc, argv);
  application.setLayoutDirection(Qt::RightToLeft);

  // Without its data folder nothing later can run: stop with one clear message.
  std::filesystem::path data_folder;
  try {
    data_folder = common::get_app_data_dir();
    common::open_log_file(data_folder / "orvanta.log");
  } catch (const common::AppDataError& e) {
    QMessageBox::critical(nullptr, QStringLiteral("Vidorel"), app::qt(e.what()));
    return 3;
  }
  // A second start on the same data folder shows the first window instead.
  app::SingleInstance instance(data_folder);
  if (!instance.claim()) return 0;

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
  QObject::connect(&instance, &app::SingleInstance::raise_requested, &startup, [&startup] {
    // Before the reveal, or while closing, there is no window to bring back.
    app::MainWindow* window = startup.window();
    if (!window || !window->isVisible()) return;
    if (window->isMinimized()) window->showNormal();
    window->raise();
    window->activateWindow();
  });
  startup.start();
  const int code = application.exec();
  // A publisher call still waiting (the closing report past its deadline, a
  // check under way at Exit) holds nothing of the user's: end without it.
  if (startup.background() && startup.background()->busy()) {
    common::close_log_file();
    std::_Exit(code);
  }
  return code;
}
