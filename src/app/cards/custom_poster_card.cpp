/*
 * Lets the user pick one poster image and, behind a check box, type a custom folder name. The
 * constructor builds the controls line by line and then connects them. The chosen path, the file
 * label and the icon form one state: choosing sets them together once the poster check has passed,
 * and resetting takes them back together. The title input is open only while the check box is on
 * and the card's inputs are enabled. Log lines and refusal texts leave the card as signals.
 */
#include "app/cards/custom_poster_card.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/cards/card_parts.h"
#include "app/cards/reflow_row.h"
#include "app/qt_text.h"
#include "app/style/app_style.h"
#include "app/style/style_roles.h"
#include "common/paths.h"
#include "imaging/custom_poster_check.h"

namespace vidorel::app {
namespace {

// Shared by the first build and reset_display(), so a cleared card reads the same as a new one.
const QString NO_POSTER = QStringLiteral("هیچ پوستری انتخاب نشده");

}  // namespace

CustomPosterCard::CustomPosterCard(QWidget* parent) : QFrame(parent) {
  auto* layout = set_up_card(this, "poster_card", CARD_PADDING, CARD_LINE_GAP);

  // The heading at the left with the muted note 10 pixels to its right; in
  // the right-to-left row the first item stands at the right.
  auto* heading = new QHBoxLayout();
  heading->setSpacing(10);
  heading->addStretch(1);
  heading->addWidget(card_label(QStringLiteral("(اختیاری)"), "muted", 10, false, this));
  heading->addWidget(card_label(QStringLiteral("🎨 پوستر کاستوم"), "heading", 12, true, this));
  layout->addLayout(heading);
  layout->addWidget(build_poster_line());
  add_gap(layout, 12);

  const auto custom_name = make_wrapping_check(
      QStringLiteral("استفاده از نام و پوستر کاستم (فقط پوستر و نام کاستم، بدون اطلاعات فیلم)"), this);
  var_use_custom_name_ = custom_name.box;
  custom_name_row_ = custom_name.row;
  var_use_custom_name_->setObjectName(QStringLiteral("var_use_custom_name"));
  layout->addWidget(custom_name_row_);
  layout->addLayout(build_name_line());

  auto* hint = card_label(
      QStringLiteral("💡 نکته: پوستر انتخابی برای همه فیلم‌ها اعمال "
                     "می‌شود"),
      "hint", 9, false, this);
  hint->setWordWrap(true);
  // AlignAbsolute keeps the text at the physical left; without it a right-to-left layout turns
  // AlignLeft into right.
  hint->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
  layout->addWidget(hint);
  auto* rule = new QFrame(this);
  rule->setObjectName(QStringLiteral("poster_rule"));
  rule->setFixedHeight(1);
  set_role(rule, "rule");
  layout->addWidget(rule);
  layout->addStretch(1);

  // The buttons exist only after build_poster_line() and the check box after
  // make_wrapping_check(), so the connections come last.
  connect(select_button_, &QPushButton::clicked, this, &CustomPosterCard::select_custom_poster);
  connect(clear_button_, &QPushButton::clicked, this, &CustomPosterCard::clear_custom_poster);
  // toggled also fires when set_use_custom_name() changes the state, so the title input follows
  // code as well as clicks.
  connect(var_use_custom_name_, &QCheckBox::toggled, this, &CustomPosterCard::toggle_custom_title_entry);
}

QWidget* CustomPosterCard::build_poster_line() {
  // The two buttons at the right, the icon and the file name at the left; on
  // a narrow card the icon and the name go above the buttons.
  auto* line = new ReflowRow(12, COLUMN_GAP, this);
  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(12);
  auto* status = new QHBoxLayout();
  status->setSpacing(6);
  select_button_ = make_button(QStringLiteral("📁 انتخاب پوستر"), "primary", this);
  clear_button_ = make_button(QStringLiteral("🗑 پاک کردن"), "danger", this);
  select_button_->setObjectName(QStringLiteral("select_poster_button"));
  clear_button_->setObjectName(QStringLiteral("clear_poster_button"));
  status_icon_ = card_label(QStringLiteral("📄"), "status_icon", 12, false, this);
  custom_poster_label_ = card_label(NO_POSTER, "muted", 10, false, this);
  status_icon_->setObjectName(QStringLiteral("status_icon"));
  custom_poster_label_->setObjectName(QStringLiteral("custom_poster_label"));
  // A long file name gives way on a narrow window instead of widening the card.
  custom_poster_label_->setWordWrap(true);
  // An explicit minimum overrides the label's minimum size hint, so the layout may squeeze it
  // below the width of its longest word.
  custom_poster_label_->setMinimumWidth(1);
  custom_poster_label_->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
  buttons->addWidget(select_button_);
  buttons->addWidget(clear_button_);
  buttons->addStretch(1);
  status->addWidget(custom_poster_label_, 1);
  status->addWidget(status_icon_);
  line->setObjectName(QStringLiteral("poster_line"));
  line->add_part(buttons);
  // In a row the name may wrap at its blanks.
  line->add_part(status, 1, [this] {
    // The 6 repeats the spacing of `status`; change both together, or the width given here no
    // longer matches the line.
    return status_icon_->sizeHint().width() + 6 + custom_poster_label_->minimumSizeHint().width();
  });
  return line;
}

QLayout* CustomPosterCard::build_name_line() {
  // The label at the right, the input filling the rest of the line to its left.
  auto* line = new QHBoxLayout();
  auto* label = card_label(QStringLiteral("نام پوشه کاستم:"), "label", 10, false, this);
  entry_custom_title_ = make_entry(30, this);
  entry_custom_title_->setObjectName(QStringLiteral("entry_custom_title"));
  entry_custom_title_->setAccessibleName(label->text());
  // The option starts off and no toggled signal has arrived yet, so the closed state is set by
  // hand.
  entry_custom_title_->setEnabled(false);
  entry_custom_title_->setContextMenuPolicy(Qt::NoContextMenu);
  label->setBuddy(entry_custom_title_);
  line->addWidget(label);
  line->addWidget(entry_custom_title_, 1);
  return line;
}

bool CustomPosterCard::use_custom_name() const { return var_use_custom_name_->isChecked(); }
void CustomPosterCard::set_use_custom_name(bool on) { var_use_custom_name_->setChecked(on); }
QString CustomPosterCard::custom_title() const { return entry_custom_title_->text(); }

// Call set_use_custom_name(true) first: while the input is disabled, by the option or by
// set_inputs_enabled(false), the title is dropped without notice.
void CustomPosterCard::set_custom_title(const QString& title) {
  if (entry_custom_title_->isEnabled()) entry_custom_title_->setText(title);
}

QString CustomPosterCard::status_icon_text() const { return status_icon_->text(); }
QString CustomPosterCard::poster_label_text() const { return custom_poster_label_->text(); }

void CustomPosterCard::select_custom_poster() {
  const QString file =
      QFileDialog::getOpenFileName(this, QStringLiteral("انتخاب پوستر کاستوم"), QString(),
                                   QStringLiteral("Image Files (*.jpg *.jpeg *.png *.bmp *.webp)"));
  if (!file.isEmpty()) choose_custom_poster(file);
}

void CustomPosterCard::choose_custom_poster(const QString& file) {
  const auto path = common::utf8_path(utf8(file));
  // A refused file returns before any member changes, so an earlier choice and its display stay in
  // force.
  if (const auto refusal = imaging::custom_poster_refusal(path)) {
    emit poster_refused(custom_poster_refusal_text(QFileInfo(file).fileName(), *refusal));
    return;
  }
  custom_poster_path_ = path;
  const QString name = QFileInfo(file).fileName();
  custom_poster_label_->setText(QStringLiteral("📁 ") + ltr_isolated(name));
  // The label holds just the file name; the full path is in the tooltip.
  custom_poster_label_->setToolTip(ltr_isolated(file));
  set_role(custom_poster_label_, "chosen");
  status_icon_->setText(QStringLiteral("✅"));
  set_role(status_icon_, "chosen");
  emit log_requested(QStringLiteral("🎨 پوستر کاستوم انتخاب شد: ") + ltr_isolated(name));
}

QString custom_poster_refusal_text(const QString& file_name, const std::string& reason) {
  return QStringLiteral("این پوستر قابل استفاده نیست: ") + ltr_isolated(file_name) + QStringLiteral("\n") +
         qt(reason);
}

void CustomPosterCard::reset_display() {
  // Path and display go together: a path left behind would still be returned by
  // custom_poster_path() while the label says nothing is chosen.
  custom_poster_path_.reset();
  custom_poster_label_->setText(NO_POSTER);
  custom_poster_label_->setToolTip(QString());
  set_role(custom_poster_label_, "muted");
  status_icon_->setText(QStringLiteral("📄"));
  set_role(status_icon_, "status_icon");
}

void CustomPosterCard::clear_custom_poster() {
  reset_display();
  emit log_requested(QStringLiteral("🗑 پوستر کاستوم پاک شد"));
}

void CustomPosterCard::toggle_custom_title_entry() {
  // Turning the option off discards the typed name, so turning it on again starts with an empty
  // input.
  if (!var_use_custom_name_->isChecked()) entry_custom_title_->clear();
  // inputs_enabled_ matters when code sets the option while the card is locked: the input then
  // stays closed until set_inputs_enabled(true).
  entry_custom_title_->setEnabled(inputs_enabled_ && var_use_custom_name_->isChecked());
}

void CustomPosterCard::set_inputs_enabled(bool enabled) {
  inputs_enabled_ = enabled;
  select_button_->setEnabled(enabled);
  clear_button_->setEnabled(enabled);
  custom_name_row_->setEnabled(enabled);
  // Unlike switching the option off, locking keeps the typed title; on unlocking, the input opens
  // only if the option is still on.
  entry_custom_title_->setEnabled(enabled && var_use_custom_name_->isChecked());
}

}  // namespace vidorel::app
