#include "cards/option_cards.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "style/app_style.h"

namespace vidorel::app {
namespace {

QVBoxLayout* card_layout(QFrame* card, const char* name, const QString& heading) {
  auto* layout = set_up_card(card, name);
  layout->addWidget(make_label(heading, LabelLook::heading, card));
  return layout;
}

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
  var_trailer = make_check(QStringLiteral("ذخیره تیزر‌ها"), true, "var_trailer", layout, this);
  layout->addSpacing(8);
  var_collection =
      make_check(QStringLiteral("ساخت پوشه برای تمام فیلم‌های کالکشن"), false,
                 "var_collection", layout, this);
  layout->addStretch(1);
}

IconCard::IconCard(QWidget* parent) : QFrame(parent) {
  auto* layout = card_layout(this, "icon_card", QStringLiteral("🖼 تنظیمات آیکون"));
  var_make_icon =
      make_check(QStringLiteral("ساخت آیکون پوشه برای هر فیلم"), true, "var_make_icon", layout, this);
  layout->addStretch(1);
}

ModeCard::ModeCard(QWidget* parent) : QFrame(parent) {
  auto* layout = card_layout(this, "mode_card", QStringLiteral("🎭 نوع فیلم"));
  auto* row = new QHBoxLayout();
  row->setSpacing(15);
  dub_button = new QRadioButton(QStringLiteral("دوبله (Dub)"), this);
  sub_button = new QRadioButton(QStringLiteral("زیرنویس (Sub)"), this);
  dub_button->setObjectName(QStringLiteral("dub_button"));
  sub_button->setObjectName(QStringLiteral("sub_button"));
  auto* group = new QButtonGroup(this);
  for (auto* button : {dub_button, sub_button}) {
    button->setFont(app_font(10));
    group->addButton(button);
    row->addWidget(button);
  }
  row->addStretch(1);
  layout->addLayout(row);
  layout->addStretch(1);
  sub_button->setChecked(true);
}

bool ModeCard::dub() const { return dub_button->isChecked(); }

}  // namespace vidorel::app
