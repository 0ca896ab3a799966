/*
 * Runs an update check or status request on a worker thread while all that the user sees stays on
 * the interface thread. UpdateRunner starts the work and hands it a GuiUpdateInteraction, whose
 * calls come back to the interface thread through post(). The other way, the work polls two atomic
 * flags: cancelled_, set when the user closes the progress window and reset when a new run starts,
 * and closing_, set once when the runner is destroyed. When work ends before that, the menu
 * entries are bound again and finished() is emitted.
 */
#include "app/windows/update_window.h"

#include <QLabel>
#include <QPalette>
#include <QVBoxLayout>
#include <mutex>
#include <utility>

#include "app/cards/progress_bar.h"
#include "app/main_window/main_window.h"
#include "app/main_window/worker_thread.h"
#include "app/menus/main_menu.h"
#include "app/qt_text.h"
#include "app/qt_thread.h"
#include "app/style/theme.h"
#include "app/windows/message_box.h"
#include "app/windows/text_dialog.h"
#include "app/windows/web_links.h"
#include "common/log.h"
#include "services/update_check.h"
#include "services/update_interaction.h"

namespace vidorel::app {

UpdateProgressWindow::UpdateProgressWindow(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("update_progress_window"));
  setWindowTitle(QStringLiteral("دانلود آپدیت"));
  setFixedSize(400, 150);
  setWindowModality(Qt::ApplicationModal);
  fill_with_window_background(this);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(18, 18, 18, 18);
  column->setSpacing(0);
  TextDialog frame{this, column};
  add_dialog_line(frame, QStringLiteral("📥 دانلود آپدیت در حال انجام..."), 12, true, "#2c3e50", true);
  column->addSpacing(10);

  column->addSpacing(10);
  bar_ = new ProgressBar(this);
  bar_->setObjectName(QStringLiteral("update_progress_bar"));
  bar_->setAccessibleName(QStringLiteral("پیشرفت دانلود آپدیت"));
  bar_->setFixedSize(300, 20);
  bar_->configure(100, 0);
  column->addWidget(bar_, 0, Qt::AlignHCenter);
  column->addSpacing(10);

  percent_label_ = add_dialog_line(frame, QStringLiteral("0%"), 10, false, "#34495e", true);
  percent_label_->setObjectName(QStringLiteral("update_percent_label"));
  speed_label_ = add_dialog_line(frame, QString(), 9, false, "#7f8c8d", true);
  speed_label_->setObjectName(QStringLiteral("update_speed_label"));
  column->addStretch(1);
}

void UpdateProgressWindow::show_progress(double percent, const QString& percent_text,
                                         const QString& speed_text) {
  bar_->set(percent);
  percent_label_->setText(percent_text);
  // The figure and its unit read left to right after the Persian word.
  static const QString speed_word = QStringLiteral("سرعت: ");
  // "سرعت: 2 MB/s" keeps its first word and isolates "2 MB/s"; text without that prefix, an empty
  // one included, is shown unchanged.
  speed_label_->setText(speed_text.startsWith(speed_word)
                            ? speed_word + ltr_isolated(speed_text.mid(speed_word.size()))
                            : speed_text);
  emit progressed(percent);
}

void UpdateProgressWindow::finish() {
  // Raised before the dialog closes, so a reject() on the way out is not taken for the user's
  // cancel.
  finishing_ = true;
  accept();
}

// Escape and the title bar's close button both end up here in a QDialog, so either one asks for
// the download to stop.
void UpdateProgressWindow::reject() {
  if (!finishing_) emit cancel_requested();
  QDialog::reject();
}

double UpdateProgressWindow::percent() const { return bar_->get(); }
QString UpdateProgressWindow::percent_text() const { return percent_label_->text(); }
QString UpdateProgressWindow::speed_text() const { return speed_label_->text(); }

// The work's reports, carried to the interface thread. Questions and boxes
// wait there for the user; the rest is queued, and progress is coalesced so
// a fast download cannot flood the event queue.
class GuiUpdateInteraction : public services::UpdateInteraction {
 public:
  explicit GuiUpdateInteraction(UpdateRunner* runner) : runner_(runner) {}

  bool runs_installers() const override { return runner_->runs_installers(); }

  bool ask(const std::string& title, const std::string& text) override {
    // Nobody left to answer: the safe answer is not to download anything.
    bool answer = false;
    // The answer and the arguments are captured by reference, which holds only because this call
    // waits. closing_ is read when the call runs, so a shutdown begun in the meantime still gives
    // false.
    post([&] { answer = !runner_->closing_ && ask_yes_no(runner_->window_, qt(title), qt(text)); }, true);
    return answer;
  }
  void info(const std::string& title, const std::string& text) override {
    post(
        [&] {
          if (!runner_->closing_) show_information(runner_->window_, qt(title), qt(text));
        },
        true);
  }
  void error(const std::string& title, const std::string& text) override {
    post(
        [&] {
          if (!runner_->closing_) show_error(runner_->window_, qt(title), qt(text));
        },
        true);
  }
  void log(const std::string& line) override {
    // The caller does not wait here, so the text is converted and stored in the call; line may be
    // gone when it runs.
    post(
        [runner = runner_, text = qt(line)] {
          if (!runner->closing_) runner->window_->log_message(text);
        },
        false);
  }
  void open_download_page(const std::string& url) override {
    post(
        [runner = runner_, link = qt(url)] {
          if (!runner->closing_) open_web_link(link);
        },
        false);
  }
  void download_started() override {
    post([runner = runner_] { runner->open_progress(); }, false);
  }
  void download_progress(double percent, const std::string& percent_text,
                         const std::string& speed_text) override {
    {
      std::lock_guard lock(mutex_);
      latest_ = {percent, qt(percent_text), qt(speed_text)};
    }
    // Reports of 10, 11 and 12 before the interface thread gets round to them post one call, which
    // shows 12.
    if (progress_posted_.exchange(true)) return;
    post(
        [this] {
          Progress shown;
          {
            std::lock_guard lock(mutex_);
            // Cleared under the same lock that copies latest_, so a report stored later either
            // posts its own call or finds a newer one pending. Cleared after the lock, a last
            // report in between would never be shown.
            progress_posted_ = false;
            shown = latest_;
          }
          // Null once the user has closed the window, whose deletion clears the QPointer; late
          // reports are then dropped.
          if (auto* window = runner_->progress_.data())
            window->show_progress(shown.percent, shown.percent_text, shown.speed_text);
        },
        false);
  }
  void download_finished() override {
    post([runner = runner_] { runner->close_progress(); }, false);
  }
  bool download_cancelled() override { return runner_->cancelled_ || runner_->closing_; }
  void notice_changed() override {
    post(
        [runner = runner_] {
          if (!runner->closing_) runner->window_->update_title();
        },
        false);
  }

 private:
  struct Progress {
    double percent = 0;
    QString percent_text;
    QString speed_text;
  };

  void post(std::function<void()> call, bool wait) { run_on_thread_of(runner_, std::move(call), wait); }

  UpdateRunner* runner_;
  std::mutex mutex_;
  Progress latest_;
  std::atomic<bool> progress_posted_{false};
};

UpdateRunner::UpdateRunner(MainWindow* window)
    : QObject(window),
      window_(window),
      worker_(new WorkerThread(this)),
      interaction_(std::make_unique<GuiUpdateInteraction>(this)) {
  setObjectName(QStringLiteral("update_runner"));
  connect(worker_, &WorkerThread::finished, this, [this] {
    if (closing_) return;  // the window is going
    close_progress();
    set_entries_enabled(true);
    // The check may have changed the notice the title follows.
    window_->update_title();
    emit finished();
  });
  // Does nothing without a main menu, so the menu has to be there before the runner for its
  // entries to work from the outset.
  set_entries_enabled(true);
}

UpdateRunner::~UpdateRunner() {
  // Work still under way stops its download, gets "no" and shows nothing more.
  closing_ = true;
  // The work may be inside ask() or a box, waiting for this very thread, so events have to be
  // served during the wait. A plain blocking wait could leave the two threads waiting for each
  // other.
  worker_->wait_serving_events();
}

bool UpdateRunner::running() const { return worker_->running(); }

services::UpdateInteraction& UpdateRunner::interaction() { return *interaction_; }

bool UpdateRunner::start_check() {
  return start([](services::UpdateInteraction& interaction) { services::check_for_updates(interaction); });
}

bool UpdateRunner::start_status() {
  return start([](services::UpdateInteraction& interaction) { services::check_update_status(interaction); });
}

bool UpdateRunner::start(std::function<void(services::UpdateInteraction&)> work) {
  // closing_ counts too: events served during the destructor's wait could otherwise let a click
  // start new work.
  if (running() || closing_) return false;
  // A cancel left over from the previous run would otherwise stop this one's download at the first
  // poll.
  cancelled_ = false;
  set_entries_enabled(false);
  return worker_->start([this, work = std::move(work)] { work(*interaction_); });
}

void UpdateRunner::set_entries_enabled(bool enabled) {
  auto* menu = main_menu_of(window_);
  if (!menu) return;
  menu->set_command(MenuCommand::check_for_updates,
                    enabled ? std::function<void()>([this] { start_check(); }) : std::function<void()>());
  menu->set_command(MenuCommand::update_status,
                    enabled ? std::function<void()>([this] { start_status(); }) : std::function<void()>());
}

void UpdateRunner::open_progress() {
  close_progress();
  if (closing_) return;
  auto* window = new UpdateProgressWindow(window_);
  window->setAttribute(Qt::WA_DeleteOnClose);
  connect(window, &UpdateProgressWindow::cancel_requested, this, [this] { cancelled_ = true; });
  progress_ = window;
  window->show();
  window->raise();
  window->activateWindow();
  emit progress_window_opened(window);
}

void UpdateRunner::close_progress() {
  if (auto* window = progress_.data()) {
    // Let go first, so that anything finish() sets off already finds no progress window.
    progress_ = nullptr;
    window->finish();
  }
}

UpdateRunner* update_runner_of(const MainWindow* window) {
  // Matches the object name set in the constructor; if the two differed, install_updates() would
  // add another runner on every call.
  return window->findChild<UpdateRunner*>(QStringLiteral("update_runner"), Qt::FindDirectChildrenOnly);
}

void install_updates(MainWindow* window) {
  if (!update_runner_of(window)) new UpdateRunner(window);
}

}  // namespace vidorel::app
