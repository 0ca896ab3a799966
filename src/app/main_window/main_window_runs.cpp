// The batch run and its dry run on the window's run worker: the inputs they
// read, the cards held still meanwhile, the progress, and the share view of
// the last title a run made.
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <utility>

#include "app/cards/custom_poster_card.h"
#include "app/cards/direct_download_card.h"
#include "app/cards/links_card.h"
#include "app/cards/log_card.h"
#include "app/cards/option_cards.h"
#include "app/cards/progress_animation.h"
#include "app/cards/progress_bar.h"
#include "app/cards/save_card.h"
#include "app/main_window/gui_interaction.h"
#include "app/main_window/main_window.h"
#include "app/main_window/worker_thread.h"
#include "app/qt_text.h"
#include "app/windows/preview_window.h"
#include "app/windows/share_window.h"
#include "common/paths.h"
#include "folders/batch_plan.h"
#include "folders/batch_run.h"
#include "folders/save_path.h"
#include "imaging/custom_poster_check.h"
#include "services/usage_log.h"
#include "settings/settings_store.h"

namespace vidorel::app {

bool MainWindow::run_in_progress() const { return run_thread_->running(); }

void MainWindow::_set_busy(bool busy) {
  if (busy)
    setCursor(Qt::WaitCursor);
  else
    unsetCursor();
  save_movies_btn_->setEnabled(!busy);
  show_info_btn_->setEnabled(!busy);
  preview_btn_->setEnabled(!busy);
  // Nothing that the run reads may change while it runs.
  links_card_->set_inputs_enabled(!busy);
  poster_card_->set_inputs_enabled(!busy);
  save_card_->set_inputs_enabled(!busy);
  download_card_->set_inputs_enabled(!busy);
  download_card_->set_downloads_enabled(!busy && !download_in_progress());
  trailer_card_->setEnabled(!busy);
  icon_card_->setEnabled(!busy);
  mode_card_->setEnabled(!busy);
  // The reset empties what the run reads.
  log_card_->set_reset_enabled(!busy);
}

folders::BatchOptions MainWindow::run_options() const {
  folders::BatchOptions options;
  options.links = links_card_->links();
  options.save_path = folders::absolute_save_path(utf8(save_card_->save_path()));
  options.dub = mode_card_->dub();
  options.collection = trailer_card_->collection();
  options.use_custom_name = poster_card_->use_custom_name();
  options.custom_title = utf8(poster_card_->custom_title());
  options.make_icon = icon_card_->make_icon();
  options.nfo = icon_card_->nfo();
  options.trailer = trailer_card_->trailer();
  options.farsi_title = true;
  options.direct_url = utf8(download_card_->direct_link());
  options.custom_poster_path = poster_card_->custom_poster_path();
  options.look_ahead = settings::look_ahead_enabled();
  return options;
}

void MainWindow::save_movies() {
  if (run_in_progress()) return;
  auto options = run_options();
  // The file may have changed since it was picked; nothing is made with a
  // broken one, and it is let go as after any run.
  if (options.custom_poster_path) {
    if (const auto refusal = imaging::custom_poster_refusal(*options.custom_poster_path)) {
      poster_card_->reset_display();
      show_message(QMessageBox::Critical, QStringLiteral("خطا"),
                   custom_poster_refusal_text(qt(common::path_utf8(options.custom_poster_path->filename())),
                                              *refusal));
      return;
    }
  }
  options.movie_saved = services::report_movie_saved;

  run_stop_ = std::stop_source();
  options.stop = run_stop_.get_token();
  run_save_path_ = qt(options.save_path);
  run_label_pending_ = true;
  _set_busy(true);
  emit run_started();
  run_thread_->start(
      [this, options = std::move(options)] { folders::save_movies(options, state_, *interaction_); });
}

void MainWindow::preview_movies() {
  if (run_in_progress()) return;
  // The custom poster is only looked at: the card keeps it for the build.
  preview_run_ = true;
  preview_text_.clear();
  _set_busy(true);
  emit run_started();
  run_thread_->start([this, options = run_options()] {
    const auto plan = folders::plan_movies(options, state_, *interaction_);
    if (!plan.empty()) preview_text_ = folders::plan_text(plan);
  });
}

void MainWindow::on_run_progress(int value, int maximum) {
  // The first report comes once the links and the save path have been accepted.
  if (run_label_pending_) {
    save_card_->show_save_path(run_save_path_);
    run_label_pending_ = false;
  }
  if (maximum > 0 && value > 0 && value >= maximum) {
    // The run's last report: fill the bar smoothly.
    const double from = progress_bar_->get();
    progress_bar_->configure(maximum, from);
    animate_progress_bar(progress_bar_, from, value, 0.6);
    return;
  }
  progress_bar_->next_animation();
  progress_bar_->configure(maximum, value);
}

void MainWindow::on_run_finished() {
  run_label_pending_ = false;
  _set_busy(false);
  if (std::exchange(preview_run_, false)) {
    emit run_finished();
    if (close_requested_) {
      close();
      return;
    }
    // Refused inputs were reported already; there is no plan to show.
    if (preview_text_.empty()) return;
    if (preview_window_) preview_window_->close();
    preview_window_ = make_preview_window(qt(preview_text_), this);
    preview_window_->show();
    return;
  }
  // A chosen custom poster serves one run.
  poster_card_->reset_display();
  emit run_finished();
  if (close_requested_) close();
}

void MainWindow::show_movie_info_window() {
  if (!state_.last_movie_info || state_.last_movie_info->empty()) {
    show_message(QMessageBox::Information, QStringLiteral("اطلاعات"),
                 QStringLiteral("لطفاً ابتدا یک فیلم را پردازش کنید."));
    return;
  }
  auto* window = make_share_window(*state_.last_movie_info, this);
  window->setWindowModality(Qt::ApplicationModal);
  window->show();
  window->raise();
  window->activateWindow();
}

}  // namespace vidorel::app
