#include "cards/save_card.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "cards/entry_menu.h"
#include "style/app_style.h"

namespace vidorel::app {

SaveCard::SaveCard(QWidget* parent) : QFrame(parent) {
  auto* layout = set_up_card(this, "save_card");
  layout->addWidget(
      make_label(QStringLiteral("📁 محل ذخیره فایل‌ها"), LabelLook::heading, this));

  auto* line = new QHBoxLayout();
  browse_button_ = make_button(QStringLiteral("📁 انتخاب مسیر"), "secondary", this);
  browse_button_->setObjectName(QStringLiteral("browse_button"));
  entry_save_path = make_entry(25, this);
  entry_save_path->setObjectName(QStringLiteral("entry_save_path"));
  entry_save_path->setLayoutDirection(Qt::LeftToRight);  // paths read left to right
  entry_save_path->setText(QDir::homePath() + QStringLiteral("/Downloads"));
  add_context_menu(entry_save_path);
  line->addWidget(browse_button_);
  line->addWidget(entry_save_path, 1);
  layout->addLayout(line);

  folder_path_label =
      make_label(QStringLiteral("📍 مسیر ذخیره: ") + entry_save_path->text(), LabelLook::caption, this);
  folder_path_label->setObjectName(QStringLiteral("folder_path_label"));
  folder_path_label->setWordWrap(true);
  layout->addWidget(folder_path_label);
  layout->addStretch(1);

  connect(browse_button_, &QPushButton::clicked, this, &SaveCard::browse_save_path);
}

void SaveCard::browse_save_path() {
  apply_chosen_folder(QFileDialog::getExistingDirectory(this, QString(), entry_save_path->text()));
}

void SaveCard::apply_chosen_folder(const QString& folder) {
  if (folder.isEmpty()) return;
  entry_save_path->setText(folder);
  show_save_path(folder);
}

void SaveCard::show_save_path(const QString& path) {
  folder_path_label->setText(QStringLiteral("مسیر ذخیره: ") + path);
}

void SaveCard::set_inputs_enabled(bool enabled) {
  entry_save_path->setEnabled(enabled);
  browse_button_->setEnabled(enabled);
}

}  // namespace vidorel::app
