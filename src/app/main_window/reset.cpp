// The program's reset: the inputs, the log and the run state back to their
// first state; the options, the save path and the last title folder stay.
#include <exception>

#include "app/cards/custom_poster_card.h"
#include "app/cards/direct_download_card.h"
#include "app/cards/links_card.h"
#include "app/cards/log_card.h"
#include "app/cards/progress_bar.h"
#include "app/main_window/main_window.h"
#include "app/qt_text.h"
#include "app/windows/message_box.h"
#include "common/log.h"

namespace vidorel::app {
namespace {

const QString RESET_QUESTION = QStringLiteral(
    "آیا مطمئن هستید که می‌خواهید برنامه را ریست کنید؟\n"
    "\n"
    "این کار باعث می‌شود:\n"
    "• تمام لینک‌های وارد شده پاک شوند\n"
    "• لاگ عملیات پاک شود\n"
    "• پروگرس بار ریست شود\n"
    "• پوستر کاستوم پاک شود\n"
    "• لینک دانلود دلخواه پاک شود\n"
    "\n"
    "آیا ادامه می‌دهید؟");

}  // namespace

void MainWindow::reset_program() {
  // The run reads these inputs while it runs; the "🔄" button is off meanwhile.
  if (run_in_progress()) return;
  if (!app::ask_yes_no(this, QStringLiteral("🔄 ریست برنامه"), RESET_QUESTION)) return;
  try {
    links_card_->empty_links();
    log_card_->empty();
    try {
      progress_bar_->next_animation();  // an animation still stepping stops here
      progress_bar_->set(0);
    } catch (const std::exception&) {
    }
    poster_card_->reset_display();
    try {
      download_card_->set_direct_link(QString());
    } catch (const std::exception&) {
    }
    state_.processed_imdb_ids.clear();
    state_.last_movie_info.reset();
    log_message(QStringLiteral("🔄 برنامه با موفقیت ریست شد!"));
    log_message(QStringLiteral("🎬 Vidorel آماده استفاده است!"));
    app::show_information(this, QStringLiteral("✅ موفق"),
                          QStringLiteral("برنامه با موفقیت ریست شد!\n\nهمه چیز به حالت اولیه برگشت."));
  } catch (const std::exception& e) {
    common::log_error(std::string("خطا در ریست برنامه: ") + e.what());
    app::show_error(this, QStringLiteral("❌ خطا"), QStringLiteral("خطا در ریست برنامه:\n") + qt(e.what()));
  }
}

}  // namespace vidorel::app
