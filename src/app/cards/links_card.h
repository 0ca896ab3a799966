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

  // A pasted text with several links (one a line, or between blanks) fills
  // row `row` and the rows after it, adding rows as needed; false, and
  // nothing changed, when the text holds fewer than two.
  bool paste_links(int row, const QString& text);

 signals:
  void log_requested(const QString& line);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Row n (from 1) is "url_entry_n", named "لینک IMDb n" for screen readers.
  void number_rows();

  QWidget* rows_widget_ = nullptr;
  QVBoxLayout* rows_ = nullptr;
  QList<QWidget*> url_rows_;
  QList<QLineEdit*> url_entries_;
  QList<QPushButton*> buttons_;
};

}  // namespace vidorel::app
