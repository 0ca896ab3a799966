#include "cards/custom_poster_card.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "custom_poster_check.h"
#include "paths.h"
#include "qt_text.h"
#include "style/app_style.h"

namespace vidorel::app {

CustomPosterCard::CustomPosterCard(QWidget* parent) : QFrame(parent) {
  auto* layout = set_up_card(this, "poster_card");

  auto* heading = new QHBoxLayout();
  heading->setSpacing(10);
  // The muted note stands to the heading's right on screen.
  heading->addWidget(make_label(QStringLiteral("(اختیاری)"), LabelLook::muted, this));
  heading->addWidget(make_label(QStringLiteral("🎨 پوستر کاستوم"), LabelLook::heading, this));
  heading->addStretch(1);
  layout->addLayout(heading);

  auto* line = new QHBoxLayout();
  line->setSpacing(12);
  select_button_ = make_button(QStringLiteral("📁 انتخاب پوستر"), "primary", this);
  clear_button_ = make_button(QStringLiteral("🗑 پاک کردن"), "danger", this);
  select_button_->setObjectName(QStringLiteral("select_poster_button"));
  clear_button_->setObjectName(QStringLiteral("clear_poster_button"));
  status_icon = make_label(QStringLiteral("📄"), 12, false, MUTED_COLOUR, this);
  custom_poster_label = make_label(QStringLiteral("هیچ پوستری انتخاب نشده"), LabelLook::muted, this);
  status_icon->setObjectName(QStringLiteral("status_icon"));
  custom_poster_label->setObjectName(QStringLiteral("custom_poster_label"));
  line->addWidget(select_button_);
  line->addWidget(clear_button_);
  line->addStretch(1);
  line->addWidget(custom_poster_label);
  line->addWidget(status_icon);
  layout->addLayout(line);
  layout->addSpacing(12);

  const auto custom_name = make_wrapping_check(
      QStringLiteral("استفاده از نام و پوستر کاستم (فقط پوستر و نام کاستم، بدون اطلاعات فیلم)"), this);
  var_use_custom_name = custom_name.box;
  custom_name_row_ = custom_name.row;
  var_use_custom_name->setObjectName(QStringLiteral("var_use_custom_name"));
  layout->addWidget(custom_name_row_);

  auto* name_line = new QHBoxLayout();
  name_line->addWidget(make_label(QStringLiteral("نام پوشه کاستم:"), 10, false, "#2c3e50", this));
  entry_custom_title = make_entry(30, this);
  entry_custom_title->setObjectName(QStringLiteral("entry_custom_title"));
  entry_custom_title->setEnabled(false);
  entry_custom_title->setContextMenuPolicy(Qt::NoContextMenu);
  name_line->addWidget(entry_custom_title, 1);
  layout->addLayout(name_line);

  auto* hint = make_label(
      QStringLiteral("💡 نکته: پوستر انتخابی برای همه فیلم‌ها اعمال "
                     "می‌شود"),
      9, false, "#95a5a6", this);
  layout->addWidget(hint, 0, Qt::AlignLeft | Qt::AlignAbsolute);
  auto* rule = new QFrame(this);
  rule->setFixedHeight(1);
  rule->setStyleSheet(QStringLiteral("background: #bdc3c7; border: none;"));
  layout->addWidget(rule);
  layout->addStretch(1);

  connect(select_button_, &QPushButton::clicked, this, &CustomPosterCard::select_custom_poster);
  connect(clear_button_, &QPushButton::clicked, this, &CustomPosterCard::clear_custom_poster);
  connect(var_use_custom_name, &QCheckBox::toggled, this, &CustomPosterCard::toggle_custom_title_entry);
}

void CustomPosterCard::select_custom_poster() {
  const QString file =
      QFileDialog::getOpenFileName(this, QStringLiteral("انتخاب پوستر کاستوم"), QString(),
                                   QStringLiteral("Image Files (*.jpg *.jpeg *.png *.bmp *.webp)"));
  if (!file.isEmpty()) choose_custom_poster(file);
}

void CustomPosterCard::choose_custom_poster(const QString& file) {
  const auto path = common::utf8_path(utf8(file));
  if (const auto refusal = imaging::custom_poster_refusal(path)) {
    emit poster_refused(custom_poster_refusal_text(QFileInfo(file).fileName(), *refusal));
    return;
  }
  custom_poster_path_ = path;
  const QString name = QFileInfo(file).fileName();
  custom_poster_label->setText(QStringLiteral("📁 ") + name);
  set_label_colour(custom_poster_label, CHOSEN_COLOUR);
  status_icon->setText(QStringLiteral("✅"));
  set_label_colour(status_icon, CHOSEN_COLOUR);
  emit log_requested(QStringLiteral("🎨 پوستر کاستوم انتخاب شد: ") + name);
}

QString custom_poster_refusal_text(const QString& file_name, const std::string& reason) {
  return QStringLiteral("این پوستر قابل استفاده نیست: ") + file_name + QStringLiteral("\n") + qt(reason);
}

void CustomPosterCard::reset_display() {
  custom_poster_path_.reset();
  custom_poster_label->setText(QStringLiteral("هیچ پوستری انتخاب نشده"));
  set_label_colour(custom_poster_label, MUTED_COLOUR);
  status_icon->setText(QStringLiteral("📄"));
  set_label_colour(status_icon, MUTED_COLOUR);
}

void CustomPosterCard::clear_custom_poster() {
  reset_display();
  emit log_requested(QStringLiteral("🗑 پوستر کاستوم پاک شد"));
}

void CustomPosterCard::toggle_custom_title_entry() {
  if (!var_use_custom_name->isChecked()) entry_custom_title->clear();
  entry_custom_title->setEnabled(inputs_enabled_ && var_use_custom_name->isChecked());
}

void CustomPosterCard::set_inputs_enabled(bool enabled) {
  inputs_enabled_ = enabled;
  select_button_->setEnabled(enabled);
  clear_button_->setEnabled(enabled);
  custom_name_row_->setEnabled(enabled);
  entry_custom_title->setEnabled(enabled && var_use_custom_name->isChecked());
}

}  // namespace vidorel::app
