#include <QApplication>
#include <QIcon>
#include <QMessageBox>

#include "app_data.h"
#include "install_config.h"
#include "log.h"
#include "main_window/main_window.h"
#include "paths.h"
#include "qt_text.h"
#include "resources.h"
#include "settings_store.h"
#include "style/app_style.h"
#include "style/theme.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  application.setLayoutDirection(Qt::RightToLeft);
  using namespace vidorel;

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
  settings::load_user_settings();

  app::load_app_fonts();
  application.setFont(app::app_font(10));
  app::apply_theme(app::Theme::light);

  app::MainWindow window;
  // A missing or unreadable icon leaves the toolkit's default.
  window.setWindowIcon(QIcon(QString::fromStdString(common::path_utf8(common::resource_path("icon.ico")))));
  window.show();
  return application.exec();
}
