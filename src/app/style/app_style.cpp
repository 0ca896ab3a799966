#include "app/style/app_style.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <iterator>
#include <string_view>

#include "app/style/style_roles.h"
#include "app/style/theme.h"
#include "app/style/theme_looks.h"
#include "common/paths.h"
#include "common/resources.h"

namespace vidorel::app {
namespace {

constexpr const char* PREFERRED_FAMILY = "BYekan+";

QString& bundled_family() {
  static QString family;
  return family;
}

// Passes a click on a check box's separate text label to the box.
class CheckTextClick : public QObject {
 public:
  CheckTextClick(QCheckBox* box, QObject* parent) : QObject(parent), box_(box) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease && box_->isEnabled()) box_->click();
    return false;
  }

 private:
  QCheckBox* box_;
};

// The colours that callers still pass, and the role each stands for; the
// first entry of a colour is the role a label of that colour takes.
struct RoleLook {
  const char* role;
  const char* colour;
};
constexpr RoleLook ROLE_LOOKS[] = {
    {"label", "#2c3e50"},   {"muted", "#7f8c8d"},       {"chosen", "#27ae60"},  {"caption", "#34495e"},
    {"hint", "#95a5a6"},    {"title", "#2c3e50"},       {"heading", "#2c3e50"}, {"small_heading", "#2c3e50"},
    {"version", "#7f8c8d"}, {"status_icon", "#7f8c8d"}, {"link", "#3498db"},
};

bool same_colour(const char* colour, const QString& wanted) {
  return wanted.compare(QLatin1String(colour), Qt::CaseInsensitive) == 0;
}

// The role of a text in `colour`; nullptr when no role has the colour.
const char* role_for(const QString& colour) {
  for (const auto& look : ROLE_LOOKS)
    if (same_colour(look.colour, colour)) return look.role;
  return nullptr;
}

// A label that carried its own colour gives it up for the role's.
void take_role(QLabel* label, const char* role) {
  if (!label->styleSheet().isEmpty()) label->setStyleSheet(QString());
  set_role(label, role);
}

}  // namespace

void load_app_fonts() {
  static bool loaded = false;
  if (loaded) return;
  loaded = true;
  if (QFontDatabase::families().contains(QString::fromUtf8(PREFERRED_FAMILY))) return;
  // Body text in the regular face, headings in the bold one: one family, two weights.
  for (const char* face : {"fonts/Vazirmatn-Regular.ttf", "fonts/Vazirmatn-Bold.ttf"}) {
    const auto file = common::resource_path(face);
    const int id = QFontDatabase::addApplicationFont(QString::fromStdString(common::path_utf8(file)));
    if (id < 0) continue;  // the toolkit's substitute is shown instead
    const auto families = QFontDatabase::applicationFontFamilies(id);
    if (!families.isEmpty() && bundled_family().isEmpty()) bundled_family() = families.front();
  }
}

QString app_font_family() {
  load_app_fonts();
  return bundled_family().isEmpty() ? QString::fromUtf8(PREFERRED_FAMILY) : bundled_family();
}

QStringList app_font_families() {
  QStringList families{app_font_family()};
  // Symbols the text face lacks come in colour rather than from a plain face.
  const QString emoji = QStringLiteral("Noto Color Emoji");
  if (QFontDatabase::families().contains(emoji)) families << emoji;
  return families;
}

QStringList log_font_families() {
  // Latin text and digits in a fixed-width face; Persian letters must come
  // from the program's face, as a fixed-width face with Arabic glyphs of its
  // own stretches them into typewriter letters.
  QStringList families;
  const QStringList installed = QFontDatabase::families();
  for (const char* candidate : {"Consolas", "Noto Sans Mono", "Liberation Mono", "Cousine", "Courier New"}) {
    const QString family = QString::fromLatin1(candidate);
    if (!installed.contains(family)) continue;
    if (QFontDatabase::writingSystems(family).contains(QFontDatabase::Arabic)) continue;
    families << family;
    break;
  }
  return families + app_font_families();
}

QFont log_font() {
  QFont font(app_font_family(), 9);
  font.setFamilies(log_font_families());
  return font;
}

QFont app_font(int points, bool bold) {
  QFont font(app_font_family(), points);
  font.setFamilies(app_font_families());
  font.setBold(bold);
  return font;
}

void set_label_colour(QLabel* label, const char* colour) {
  const QString wanted = QString::fromUtf8(colour);
  // Back to the resting colour: the resting role, with its size.
  const QString base = label->property("baseRole").toString();
  const auto* resting = std::find_if(std::begin(ROLE_LOOKS), std::end(ROLE_LOOKS),
                                     [&](const RoleLook& look) { return base == QLatin1String(look.role); });
  if (resting != std::end(ROLE_LOOKS) && same_colour(resting->colour, wanted)) {
    take_role(label, resting->role);
    return;
  }
  if (const char* role = role_for(wanted)) {
    take_role(label, role);
    return;
  }
  label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(wanted));
}

QPushButton* make_button(const QString& text, const char* style, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  const bool known = std::any_of(BUTTON_STYLES.begin(), BUTTON_STYLES.end(),
                                 [style](const char* name) { return std::string_view(name) == style; });
  button->setProperty("buttonStyle", QString::fromUtf8(known ? style : "primary"));
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

QLineEdit* make_entry(int characters, QWidget* parent) {
  auto* entry = new QLineEdit(parent);
  // The sheet sets the font at polish time; measure with that font now.
  const QFontMetrics metrics(app_font(10));
  // The width asked for is a wish: on a narrow window the input gives way
  // rather than push its card off the screen.
  entry->setProperty("wishedWidth", metrics.averageCharWidth() * characters);
  entry->setMinimumWidth(metrics.averageCharWidth() * std::min(characters, 8));
  return entry;
}

QVBoxLayout* set_up_card(QFrame* card, const char* name, int padding, int spacing) {
  card->setObjectName(QString::fromUtf8(name));
  card->setProperty("card", true);
  auto* layout = new QVBoxLayout(card);
  layout->setContentsMargins(padding, padding, padding, padding);
  layout->setSpacing(spacing);
  return layout;
}

QFrame* make_card(const char* name, int padding, QWidget* parent) {
  auto* card = new QFrame(parent);
  card->setObjectName(QString::fromUtf8(name));
  card->setProperty("card", true);
  card->setContentsMargins(padding, padding, padding, padding);
  return card;
}

WrappingCheck make_wrapping_check(const QString& text, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  auto* box = new QCheckBox(row);
  box->setAccessibleName(text);
  auto* label = make_role_label(text, "check_text", row);
  label->setObjectName(QStringLiteral("check_text"));
  label->setWordWrap(true);
  // Clicking the text toggles the box, as a check box's own text would.
  label->installEventFilter(new CheckTextClick(box, label));
  layout->addWidget(box, 0, Qt::AlignTop);
  layout->addWidget(label, 1);
  return {row, box, label};
}

QString app_style_sheet() { return style_sheet(current_theme()); }

}  // namespace vidorel::app
