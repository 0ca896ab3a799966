#pragma once

#include <QFrame>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vidorel::app {

// "📁 محل ذخیره فایل‌ها": the save path, its chooser and folder_path_label.
class SaveCard : public QFrame {
  Q_OBJECT

 public:
  explicit SaveCard(QWidget* parent = nullptr);

  QString save_path() const;
  // As typing does: the label stays as it was.
  void set_save_path(const QString& path);
  // The label under the input, the path in it as one left-to-right run.
  QString folder_path_label_text() const;

  // Opens the folder chooser at the current text.
  void browse_save_path();
  // What picking a folder does; an empty choice (cancel) changes nothing.
  void apply_chosen_folder(const QString& folder);
  // "مسیر ذخیره: " followed by the path (a long one shortened in the middle,
  // whole in the label's tooltip).
  void show_save_path(const QString& path);
  void set_inputs_enabled(bool enabled);

 private:
  void show_save_path(const QString& path, const QString& heading);

  QLineEdit* entry_save_path_ = nullptr;
  QLabel* folder_path_label_ = nullptr;
  QPushButton* browse_button_ = nullptr;
};

}  // namespace vidorel::app
