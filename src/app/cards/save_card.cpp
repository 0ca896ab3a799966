#include "app/cards/save_card.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/cards/card_parts.h"
#include "app/cards/entry_menu.h"
#include "app/cards/reflow_row.h"
#include "app/qt_text.h"
#include "app/style/app_style.h"

namespace vidorel::app {

SaveCard::SaveCard(QWidget* parent) : QFrame(parent) {
  auto* layout = set_up_card(this, "save_card", CARD_PADDING, CARD_LINE_GAP);
  auto* heading =
      card_label(QStringLiteral("📁 محل ذخیره فایل‌ها"), "heading", 12, true, this);
  layout->addWidget(heading);

  // The input with the chooser at its right; on a narrow card, one under the other.
  auto* line = new ReflowRow(6, COLUMN_GAP, this);
  browse_button_ = make_button(QStringLiteral("📁 انتخاب مسیر"), "secondary", this);
  browse_button_->setObjectName(QStringLiteral("browse_button"));
  entry_save_path_ = make_entry(25, this);
  entry_save_path_->setObjectName(QStringLiteral("entry_save_path"));
  entry_save_path_->setAccessibleName(heading->text());
  entry_save_path_->setLayoutDirection(Qt::LeftToRight);  // paths read left to right
  entry_save_path_->setText(QDir::homePath() + QStringLiteral("/Downloads"));
  heading->setBuddy(entry_save_path_);
  add_context_menu(entry_save_path_);
  auto* button = new QHBoxLayout();
  button->addWidget(browse_button_);
  button->addStretch(1);
  line->add_part(button);
  // Beside its buttons only with room for a readable part of the text.
  line->add_part(entry_save_path_, 1,
                 [this] { return entry_save_path_->fontMetrics().averageCharWidth() * 18; });
  layout->addWidget(line);

  folder_path_label_ = card_label(QString(), "caption", 10, false, this);
  folder_path_label_->setObjectName(QStringLiteral("folder_path_label"));
  folder_path_label_->setWordWrap(true);
  // A long path wraps anywhere rather than widen the card.
  folder_path_label_->setMinimumWidth(1);
  layout->addWidget(folder_path_label_);
  layout->addStretch(1);
  show_save_path(entry_save_path_->text(), QStringLiteral("📍 مسیر ذخیره: "));

  connect(browse_button_, &QPushButton::clicked, this, &SaveCard::browse_save_path);
}

// Returns the text as it stands, without trimming it or checking that the folder exists.
QString SaveCard::save_path() const { return entry_save_path_->text(); }
void SaveCard::set_save_path(const QString& path) { entry_save_path_->setText(path); }
QString SaveCard::folder_path_label_text() const { return folder_path_label_->text(); }

void SaveCard::browse_save_path() {
  // The chooser blocks until it is closed and returns an empty string on cancel, which
  // apply_chosen_folder ignores.
  apply_chosen_folder(QFileDialog::getExistingDirectory(this, QString(), entry_save_path_->text()));
}

void SaveCard::apply_chosen_folder(const QString& folder) {
  if (folder.isEmpty()) return;
  entry_save_path_->setText(folder);
  show_save_path(folder);
}

void SaveCard::show_save_path(const QString& path) { show_save_path(path, QStringLiteral("مسیر ذخیره: ")); }

void SaveCard::show_save_path(const QString& path, const QString& heading) {
  // A long path keeps its start and its folder in view; the whole is in the tooltip.
  folder_path_label_->setText(heading + ltr_isolated(shortened_in_middle(path, LONGEST_SHOWN_PATH)));
  folder_path_label_->setToolTip(path.size() > LONGEST_SHOWN_PATH ? path : QString());
}

void SaveCard::set_inputs_enabled(bool enabled) {
  entry_save_path_->setEnabled(enabled);
  browse_button_->setEnabled(enabled);
}

}  // namespace vidorel::app
