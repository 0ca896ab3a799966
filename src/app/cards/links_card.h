#pragma once

#include <QFrame>
#include <QList>
#include <string>
#include <vector>

class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace vidorel::app {

// The IMDb link rows with their three buttons. At least one row always exists.
class LinksCard : public QFrame {
  Q_OBJECT

 public:
  explicit LinksCard(QWidget* parent = nullptr);

  int row_count() const { return static_cast<int>(url_entries_.size()); }
  // The rows' texts, in row order, as typed.
  std::vector<std::string> links() const;
  QString link(int row) const;
  void set_link(int row, const QString& text);

  void add_url_field();
  void remove_url_field();
  void clear_url_fields();
  // Empties every row without a log line; the rows stay.
  void empty_links();
  void set_inputs_enabled(bool enabled);

  // The rows' height when all show, and the least they give way to (two rows).
  int rows_full_height() const;
  int rows_least_height() const;
  int rows_shown_height() const;
  // At most this many pixels for the rows, the rest scrolling inside the card;
  // a negative value lifts the limit.
  void limit_rows_height(int pixels);

 signals:
  void log_requested(const QString& line);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Row n (from 1) is "url_entry_n", named "لینک IMDb n" for screen readers.
  void number_rows();

  QScrollArea* rows_area_ = nullptr;
  QVBoxLayout* rows_ = nullptr;
  QList<QWidget*> url_rows_;
  QList<QLineEdit*> url_entries_;
  QList<QPushButton*> buttons_;
};

}  // namespace vidorel::app
