#pragma once

#include <QDialog>
#include <mutex>
#include <optional>
#include <stop_token>

#include "downloads/direct_download.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace vidorel::app {

// "⬇️ دانلود داخلی": the file of an internal download under way, a bar with
// its share (moving to and fro while the size is unknown), the speed, the
// bytes so far and "لغو". Closing it cancels too. It is made hidden; the
// download shows it once it starts.
class DownloadWindow : public QDialog {
  Q_OBJECT

 public:
  explicit DownloadWindow(QWidget* parent = nullptr);
  ~DownloadWindow() override;

  void set_file_name(const QString& name);
  // From any thread; the latest report waiting is the one drawn, so a fast
  // transfer cannot flood the interface thread.
  void report(const downloads::DownloadProgress& progress);

  // The download stops once this is requested (the button, closing, quitting).
  std::stop_token stop_token() const { return stop_.get_token(); }
  bool cancel_requested() const { return stop_.stop_requested(); }
  void cancel();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void show_progress(const downloads::DownloadProgress& progress);
  void draw_pending();

  std::stop_source stop_;
  std::mutex pending_mutex_;
  std::optional<downloads::DownloadProgress> pending_;
  QLabel* name_label_ = nullptr;
  QProgressBar* bar_ = nullptr;
  QLabel* speed_label_ = nullptr;
  QLabel* bytes_label_ = nullptr;
  QLabel* percent_label_ = nullptr;
  QLabel* status_label_ = nullptr;
  QPushButton* cancel_button_ = nullptr;
};

// "1.5 MB" and the like, binary units, one decimal, never the user's locale.
QString byte_size_text(double bytes);

}  // namespace vidorel::app
