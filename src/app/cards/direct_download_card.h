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

  QString direct_link() const;
  void set_direct_link(const QString& link);

  void on_paste_custom_url();
  void on_clear_custom_url();
  void set_inputs_enabled(bool enabled);
  // The IDM button also needs the program: without it the button stays
  // disabled, its tooltip saying why.
  void set_downloads_enabled(bool enabled);
  // Looks for IDM again (it may have been installed or removed meanwhile).
  void refresh_idm_button();

 protected:
  bool event(QEvent* event) override;

 signals:
  void log_requested(const QString& line);
  void download_internal_requested();
  void download_idm_requested();

 private:
  QLineEdit* entry_custom_url_ = nullptr;
  QPushButton* internal_button_ = nullptr;
  QPushButton* idm_button_ = nullptr;
  QPushButton* paste_button_ = nullptr;
  QPushButton* clear_button_ = nullptr;
  bool downloads_enabled_ = true;
};

}  // namespace vidorel::app
