#pragma once

#include <QFrame>
#include <QList>
#include <string>
#include <vector>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace vidorel::app {

// The IMDb link rows with their three buttons. At least one row always exists.
class LinksCard : public QFrame {
  Q_OBJECT

 public:
  explicit LinksCard(QWidget* parent = nullptr);

  const QList<QLineEdit*>& url_entries() const { return url_entries_; }
  // The rows' texts, in row order, as typed.
  std::vector<std::string> links() const;

  void add_url_field();
  void remove_url_field();
  void clear_url_fields();
  void set_inputs_enabled(bool enabled);

 signals:
  void log_requested(const QString& line);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QVBoxLayout* rows_ = nullptr;
  QList<QWidget*> url_rows_;
  QList<QLineEdit*> url_entries_;
  QList<QPushButton*> buttons_;
};

}  // namespace vidorel::app
