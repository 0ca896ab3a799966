/*
 * Builds three settings cards from check boxes and radio buttons and gives each choice a getter
 * and a setter. The widgets hold the state themselves: getters read isChecked() and setters call
 * setChecked(), so no second copy can fall out of step. The starting choices are set in the
 * constructors. The cards declare no signals, so a caller reads the values when it needs them.
 */
#include "app/cards/option_cards.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/cards/card_parts.h"
#include "app/cards/reflow_row.h"
#include "app/style/app_style.h"

namespace vidorel::app {
namespace {

QVBoxLayout* card_layout(QFrame* card, const char* name, const QString& heading) {
  auto* layout = set_up_card(card, name, CARD_PADDING, CARD_LINE_GAP);
  layout->addWidget(card_label(heading, "heading", 12, true, card));
  return layout;
}

// The layout gets the whole row, but the object name goes on the box and the box is returned, so
// callers and lookups by name reach the part that holds the state.
QCheckBox* make_check(const QString& text, bool checked, const char* name, QVBoxLayout* layout,
                      QWidget* parent) {
  const auto check = make_wrapping_check(text, parent);
  check.box->setObjectName(QString::fromUtf8(name));
  check.box->setChecked(checked);
  layout->addWidget(check.row);
  return check.box;
}

}  // namespace

TrailerCard::TrailerCard(QWidget* parent) : QFrame(parent) {
  auto* layout = card_layout(this, "trailer_card", QStringLiteral("🎥 تنظیمات تیزر"));
  var_trailer_ = make_check(QStringLiteral("ذخیره تیزر‌ها"), true, "var_trailer", layout, this);
  add_gap(layout, 8);
  var_collection_ =
      make_check(QStringLiteral("ساخت پوشه برای تمام فیلم‌های کالکشن"), false,
                 "var_collection", layout, this);
  layout->addStretch(1);
}

IconCard::IconCard(QWidget* parent) : QFrame(parent) {
  // Not card_layout(), which would put the heading on a line of its own above the options.
  auto* layout = set_up_card(this, "icon_card", CARD_PADDING, CARD_LINE_GAP);
  // The card spans the band: the heading and its two options share one line
  // where the band is wide enough.
  auto* line = new ReflowRow(12, CARD_LINE_GAP, this);
  line->setObjectName(QStringLiteral("icon_line"));
  auto* heading = card_label(QStringLiteral("🖼 تنظیمات آیکون"), "heading", 12, true, this);
  line->add_part(heading, 0);
  const auto icon = make_wrapping_check(QStringLiteral("ساخت آیکون پوشه برای هر فیلم"), this);
  const auto nfo = make_wrapping_check(QStringLiteral("ساخت فایل NFO برای مدیاسرور (Kodi/Jellyfin)"), this);
  // Each option may wrap its text into two lines.
  const auto half_text = [](const WrappingCheck& check) {
    // ReflowRow keeps this function and calls it at each measuring, long after the constructor has
    // returned, so the check is captured by value. Measuring anew also follows a changed font. A
    // box hint of 20 and a text of 200 pixels give 20 + 6 + 100 + 12 = 138.
    return [check] {
      return check.box->sizeHint().width() + 6 +
             check.label->fontMetrics().horizontalAdvance(check.label->text()) / 2 + 12;
    };
  };
  // Without its own width function, a stretching part would count with its minimum width only.
  line->add_part(icon.row, 1, half_text(icon));
  line->add_part(nfo.row, 1, half_text(nfo));
  var_make_icon_ = icon.box;
  var_nfo_ = nfo.box;
  var_make_icon_->setObjectName(QStringLiteral("var_make_icon"));
  var_nfo_->setObjectName(QStringLiteral("var_nfo"));
  var_make_icon_->setChecked(true);
  var_nfo_->setChecked(true);
  layout->addWidget(line);
  layout->addStretch(1);
}

ModeCard::ModeCard(QWidget* parent) : QFrame(parent) {
  auto* layout = card_layout(this, "mode_card", QStringLiteral("🎭 نوع فیلم"));
  auto* row = new QHBoxLayout();
  row->setSpacing(15);
  dub_button_ = new QRadioButton(QStringLiteral("دوبله (Dub)"), this);
  sub_button_ = new QRadioButton(QStringLiteral("زیرنویس (Sub)"), this);
  dub_button_->setObjectName(QStringLiteral("dub_button"));
  sub_button_->setObjectName(QStringLiteral("sub_button"));
  // Button groups are exclusive by default: checking one button unchecks the other.
  auto* group = new QButtonGroup(this);
  for (auto* button : {dub_button_, sub_button_}) {
    button->setFont(app_font(10));
    group->addButton(button);
    row->addWidget(button);
  }
  row->addStretch(1);
  layout->addLayout(row);
  layout->addStretch(1);
  sub_button_->setChecked(true);
}

bool ModeCard::dub() const { return dub_button_->isChecked(); }
// Checks the wanted button instead of unchecking the other, since an exclusive group ignores
// setChecked(false) on its checked button.
void ModeCard::set_dub(bool dub) { (dub ? dub_button_ : sub_button_)->setChecked(true); }

bool TrailerCard::trailer() const { return var_trailer_->isChecked(); }
void TrailerCard::set_trailer(bool on) { var_trailer_->setChecked(on); }
bool TrailerCard::collection() const { return var_collection_->isChecked(); }
void TrailerCard::set_collection(bool on) { var_collection_->setChecked(on); }

bool IconCard::make_icon() const { return var_make_icon_->isChecked(); }
void IconCard::set_make_icon(bool on) { var_make_icon_->setChecked(on); }
bool IconCard::nfo() const { return var_nfo_->isChecked(); }
void IconCard::set_nfo(bool on) { var_nfo_->setChecked(on); }

}  // namespace vidorel::app
