#pragma once

#include <QFrame>
#include <filesystem>
#include <optional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vidorel::app {

// The message box text for a poster file that cannot serve.
QString custom_poster_refusal_text(const QString& file_name, const std::string& reason);

// "🎨 پوستر کاستوم": the custom poster and the custom folder name.
class CustomPosterCard : public QFrame {
  Q_OBJECT

 public:
  explicit CustomPosterCard(QWidget* parent = nullptr);

  const std::optional<std::filesystem::path>& custom_poster_path() const { return custom_poster_path_; }
  bool use_custom_name() const;
  void set_use_custom_name(bool on);
  QString custom_title() const;
  // As typing: only while the custom-name option is on (the field stays empty otherwise).
  void set_custom_title(const QString& title);
  // What the poster line shows: "📄" / "هیچ پوستری انتخاب نشده" or "✅" / "📁 " + file name.
  QString status_icon_text() const;
  QString poster_label_text() const;

  // Opens the file chooser; cancelling changes nothing.
  void select_custom_poster();
  // What picking a file does. A file that cannot serve is not chosen; the
  // card says why through poster_refused.
  void choose_custom_poster(const QString& file);
  void clear_custom_poster();
  // Back to "هیچ پوستری انتخاب نشده" / "📄" with no log line (after a run, on reset).
  void reset_display();
  void toggle_custom_title_entry();
  void set_inputs_enabled(bool enabled);

 signals:
  void log_requested(const QString& line);
  void poster_refused(const QString& text);

 private:
  QWidget* build_poster_line();
  QLayout* build_name_line();

  std::optional<std::filesystem::path> custom_poster_path_;
  QCheckBox* var_use_custom_name_ = nullptr;
  QLineEdit* entry_custom_title_ = nullptr;
  QLabel* custom_poster_label_ = nullptr;
  QLabel* status_icon_ = nullptr;
  QPushButton* select_button_ = nullptr;
  QPushButton* clear_button_ = nullptr;
  QWidget* custom_name_row_ = nullptr;
  bool inputs_enabled_ = true;
};

}  // namespace vidorel::app
