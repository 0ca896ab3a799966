#pragma once

#include <QFrame>

class QLineEdit;
class QPushButton;

namespace vidorel::app {

// "🌐 دانلود مستقیم": the direct-download link and its two download buttons.
// The window does the downloads; this card only asks for them.
class DirectDownloadCard : public QFrame {
  Q_OBJECT

 public:
  explicit DirectDownloadCard(QWidget* parent = nullptr);

  void on_paste_custom_url();
  void on_clear_custom_url();
  void set_inputs_enabled(bool enabled);
  void set_downloads_enabled(bool enabled);

  QLineEdit* entry_custom_url = nullptr;
  QPushButton* internal_button = nullptr;
  QPushButton* idm_button = nullptr;

 signals:
  void log_requested(const QString& line);
  void download_internal_requested();
  void download_idm_requested();

 private:
  QPushButton* paste_button_ = nullptr;
  QPushButton* clear_button_ = nullptr;
};

}  // namespace vidorel::app
