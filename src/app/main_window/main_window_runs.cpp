// The long work of the main window: the batch run, direct downloads, the
// share view and the message boxes they show.
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDialog>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <utility>

#include "batch_plan.h"
#include "batch_run.h"
#include "cards/advertisement_panel.h"
#include "cards/custom_poster_card.h"
#include "cards/direct_download_card.h"
#include "cards/links_card.h"
#include "cards/log_card.h"
#include "cards/option_cards.h"
#include "cards/progress_animation.h"
#include "cards/progress_bar.h"
#include "cards/save_card.h"
#include "custom_poster_check.h"
#include "direct_download.h"
#include "folder_naming.h"
#include "idm.h"
#include "main_window/gui_interaction.h"
#include "main_window/main_window.h"
#include "main_window/worker_thread.h"
#include "qt_text.h"
#include "save_path.h"
#include "settings_store.h"
#include "usage_log.h"
#include "windows/download_window.h"
#include "windows/message_box.h"
#include "windows/preview_window.h"
#include "windows/share_window.h"

namespace vidorel::app {

bool MainWindow::run_in_progress() const { return run_thread_->running(); }
bool MainWindow::download_in_progress() const { return download_thread_->running(); }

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
  options.movie_saved = [](const Json& title_record, const std::string& imdb_id) {
    services::save_usage_log("movie_saved", services::movie_saved_details(title_record), imdb_id);
  };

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

void MainWindow::closeEvent(QCloseEvent* event) {
  // A run in progress stops after the link under way; the window then
  // closes as asked.
  if (run_in_progress()) {
    close_requested_ = true;
    run_stop_.request_stop();
    event->ignore();
    return;
  }
  if (close_report_ && close_report_state_ == CloseReport::none) {
    close_report_state_ = CloseReport::running;
    // Gone from the screen at once; the report goes out behind it.
    hide_every_window();
    close_report_([window = QPointer<MainWindow>(this)] {
      if (!window) return;
      window->close_report_state_ = CloseReport::done;
      window->close();
    });
  }
  // Hidden while the report is under way; the loop ends when it is done.
  if (close_report_state_ == CloseReport::running) {
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}

void MainWindow::set_close_report(std::function<void(std::function<void()>)> report) {
  close_report_ = std::move(report);
}

void MainWindow::on_download_internal() { start_download(false); }
void MainWindow::on_download_idm() { start_download(true); }

void MainWindow::start_download(bool with_idm) {
  if (run_in_progress() || download_in_progress()) return;
  const std::string link = utf8(download_card_->direct_link().trimmed());
  const auto folder =
      downloads::download_target_folder(state_.last_movie_folder, utf8(save_card_->save_path()));
  download_card_->set_downloads_enabled(false);
  auto reporter = interaction_->download_reporter();
  if (!with_idm) {
    // Shown once the input checks pass, gone when the download ends; it
    // outlives the worker, so the worker may post to it.
    auto* window = new DownloadWindow(this);
    connect(download_thread_, &WorkerThread::finished, window, &QObject::deleteLater,
            Qt::SingleShotConnection);
    reporter.cancel = window->stop_token();
    reporter.started = [window](const std::string& file_name) {
      QMetaObject::invokeMethod(
          window,
          [window, name = qt(file_name)] {
            window->set_file_name(name);
            window->show();
          },
          Qt::QueuedConnection);
    };
    reporter.transfer = [window](const downloads::DownloadProgress& progress) { window->report(progress); };
    // The final box comes after the window has gone.
    const auto hide_first = [window](auto show_box) {
      return [window, show_box](const std::string& title, const std::string& text) {
        QMetaObject::invokeMethod(window, &QWidget::hide, Qt::QueuedConnection);
        show_box(title, text);
      };
    };
    reporter.info = hide_first(reporter.info);
    reporter.error = hide_first(reporter.error);
  }
  download_thread_->start([link, folder, with_idm, reporter = std::move(reporter)] {
    if (with_idm)
      downloads::download_with_idm(link, folder, reporter);
    else
      downloads::download_file_internal(link, folder, reporter);
  });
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

folders::Answer MainWindow::ask_question(const QString& title, const QString& text) {
  if (closing_) return folders::Answer::no;
  return app::ask_yes_no(this, title, text) ? folders::Answer::yes : folders::Answer::no;
}

void MainWindow::show_message(QMessageBox::Icon icon, const QString& title, const QString& text) {
  if (closing_) return;
  app::show_message(this, icon, title, text);
}

void MainWindow::exit_without_report() {
  // A close event that comes after this (the loop ending, the session) sends no report.
  close_report_state_ = CloseReport::skipped;
  hide_every_window();
  QCoreApplication::exit(0);
}

void MainWindow::hide_every_window() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->isVisible() && widget != this) widget->hide();
  hide();
}

void MainWindow::set_advertisement_html(const QString& html) {
  auto* panel = findChild<AdvertisementPanel*>(QStringLiteral("ad_frame"));
  if (!panel) {
    auto* placeholder = findChild<QWidget*>(QStringLiteral("advertisement_placeholder"));
    if (!placeholder) return;
    panel = new AdvertisementPanel(placeholder->parentWidget());
    delete placeholder->parentWidget()->layout()->replaceWidget(placeholder, panel);
    delete placeholder;
  }
  panel->set_html(html);
}

}  // namespace vidorel::app
