#pragma once

#include <QFrame>
#include <QString>

class QLabel;

namespace vidorel::app {

// The publisher's small advertisement under the log card ("ad_frame" holding
// "ad_label"); the theme's sheet colours both by those names. Links inside
// open only for http and https; a click elsewhere on it opens the download
// page when a publisher site is configured.
class AdvertisementPanel : public QFrame {
  Q_OBJECT

 public:
  explicit AdvertisementPanel(QWidget* parent = nullptr);

  // A sanitised fragment; an empty one (nothing to render) gives the plain
  // label that names the program and the site.
  void set_html(const QString& html);
  bool shows_plain_label() const;
  QLabel* label() const;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void open_download_page();

  QLabel* label_;
};

}  // namespace vidorel::app
