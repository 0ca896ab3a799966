#pragma once

#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "folders/batch_interaction.h"
#include "folders/batch_options.h"
#include "folders/batch_state.h"

class QPushButton;

namespace vidorel::app {

class AdvertisementPanel;
class CustomPosterCard;
class DirectDownloadCard;
class GuiInteraction;
class IconCard;
class LinksCard;
class LogCard;
class ModeCard;
class ProgressBar;
class SaveCard;
class TrailerCard;
class WorkerThread;

// The one form of the program. It only wires the cards together and runs the
// long work (the batch run, direct downloads) on worker threads.
class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  // "Vidorel 🎬", marked " 🔄" while the update notice says an update is available.
  void update_title();

  // Appends "[HH:MM:SS] message" to the log panel.
  void log_message(const QString& message);

  void save_movies();
  // The build button's dry run: the plan in the preview window, nothing made.
  void preview_movies();
  QDialog* preview_window() const { return preview_window_; }
  // Asks, then returns the inputs, the log and the run state to their first state.
  void reset_program();
  // File ▸ Exit: ends the program at once, without the closing report.
  void exit_without_report();
  // Closing the window runs this first (the closing usage report); the window
  // stays on screen until it calls `done`, then goes.
  void set_close_report(std::function<void(std::function<void()> done)> report);
  // The advertisement panel's content under the log card (safe HTML).
  void set_advertisement_html(const QString& html);
  void show_movie_info_window();
  void on_download_internal();
  void on_download_idm();
  bool run_in_progress() const;
  bool download_in_progress() const;

  const folders::BatchState& batch_state() const { return state_; }
  LinksCard* links_card() const { return links_card_; }
  TrailerCard* trailer_card() const { return trailer_card_; }
  CustomPosterCard* poster_card() const { return poster_card_; }
  SaveCard* save_card() const { return save_card_; }
  DirectDownloadCard* download_card() const { return download_card_; }
  IconCard* icon_card() const { return icon_card_; }
  ModeCard* mode_card() const { return mode_card_; }
  LogCard* log_card() const { return log_card_; }
  ProgressBar* progress_bar() const { return progress_bar_; }
  QPushButton* save_movies_btn() const { return save_movies_btn_; }
  QPushButton* show_info_btn() const { return show_info_btn_; }
  QPushButton* preview_btn() const { return preview_btn_; }

 signals:
  void run_started();
  void run_finished();
  void download_finished();

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Closing or leaving: every window of the program off the screen.
  void hide_every_window();

 private:
  QWidget* build_main_card();
  // The header and the bands, which scroll on a short window.
  QWidget* build_card_content();
  QWidget* build_poster_band(QWidget* content);
  QWidget* build_actions(QWidget* card);
  QWidget* build_progress(QWidget* card);
  void connect_main_card();
  QWidget* build_side_panel();
  void connect_logs();
  void _set_busy(bool busy);
  // The build's inputs as the cards hold them now.
  folders::BatchOptions run_options() const;
  void on_run_progress(int value, int maximum);
  void on_run_finished();
  void start_download(bool with_idm);
  folders::Answer ask_question(const QString& title, const QString& text);
  void show_message(QMessageBox::Icon icon, const QString& title, const QString& text);

  LinksCard* links_card_ = nullptr;
  TrailerCard* trailer_card_ = nullptr;
  CustomPosterCard* poster_card_ = nullptr;
  SaveCard* save_card_ = nullptr;
  DirectDownloadCard* download_card_ = nullptr;
  IconCard* icon_card_ = nullptr;
  ModeCard* mode_card_ = nullptr;
  LogCard* log_card_ = nullptr;
  AdvertisementPanel* ad_panel_ = nullptr;
  ProgressBar* progress_bar_ = nullptr;
  QPushButton* save_movies_btn_ = nullptr;
  QPushButton* show_info_btn_ = nullptr;
  QPushButton* preview_btn_ = nullptr;
  QPointer<QDialog> preview_window_;

  folders::BatchState state_;  // for the life of the program
  std::unique_ptr<GuiInteraction> interaction_;
  WorkerThread* run_thread_ = nullptr;
  WorkerThread* download_thread_ = nullptr;
  QString run_save_path_;
  bool run_label_pending_ = false;
  bool preview_run_ = false;  // the run under way is a dry run
  std::string preview_text_;  // written by the dry run, read once it has finished
  bool close_requested_ = false;
  std::stop_source run_stop_;  // the build run's; closing the window asks it to stop
  bool closing_ = false;
  std::function<void(std::function<void()>)> close_report_;
  enum class CloseReport { none, running, done, skipped } close_report_state_ = CloseReport::none;
};

}  // namespace vidorel::app
