// The direct download card's two ways to fetch its link, on the window's
// download worker; one at a time, and never beside a run.
#include <string>
#include <utility>

#include "app/cards/direct_download_card.h"
#include "app/cards/save_card.h"
#include "app/main_window/gui_interaction.h"
#include "app/main_window/main_window.h"
#include "app/main_window/worker_thread.h"
#include "app/qt_text.h"
#include "app/windows/download_window.h"
#include "downloads/direct_download.h"
#include "downloads/idm.h"

namespace vidorel::app {

bool MainWindow::download_in_progress() const { return download_thread_->running(); }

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

}  // namespace vidorel::app
