#include "style/app_style.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "paths.h"
#include "resources.h"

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

}  // namespace

void load_app_fonts() {
  static bool loaded = false;
  if (loaded) return;
  loaded = true;
  if (QFontDatabase::families().contains(QString::fromUtf8(PREFERRED_FAMILY))) return;
  const auto file = common::resource_path("fonts/Vazirmatn-Bold.ttf");
  const int id = QFontDatabase::addApplicationFont(QString::fromStdString(common::path_utf8(file)));
  if (id < 0) return;  // the toolkit's substitute is shown instead
  const auto families = QFontDatabase::applicationFontFamilies(id);
  if (!families.isEmpty()) bundled_family() = families.front();
}

QString app_font_family() {
  load_app_fonts();
  return bundled_family().isEmpty() ? QString::fromUtf8(PREFERRED_FAMILY) : bundled_family();
}

QFont app_font(int points, bool bold) {
  QFont font(app_font_family(), points);
  font.setBold(bold);
  return font;
}

void set_label_colour(QLabel* label, const char* colour) {
  label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(QString::fromUtf8(colour)));
}

QLabel* make_label(const QString& text, int points, bool bold, const char* colour, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFont(app_font(points, bold));
  set_label_colour(label, colour);
  return label;
}

QLabel* make_label(const QString& text, LabelLook look, QWidget* parent) {
  switch (look) {
    case LabelLook::heading:
      return make_label(text, 12, true, "#2c3e50", parent);
    case LabelLook::caption:
      return make_label(text, 10, false, "#34495e", parent);
    case LabelLook::muted:
      break;
  }
  return make_label(text, 10, false, MUTED_COLOUR, parent);
}

QPushButton* make_button(const QString& text, const char* style, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setProperty("buttonStyle", QString::fromUtf8(style));
  button->setFont(app_font(9));
  return button;
}

QLineEdit* make_entry(int characters, QWidget* parent) {
  auto* entry = new QLineEdit(parent);
  entry->setFont(app_font(10));
  // The width asked for is a wish: on a narrow window the input gives way
  // rather than push its card off the screen.
  entry->setProperty("wishedWidth", entry->fontMetrics().averageCharWidth() * characters);
  entry->setMinimumWidth(entry->fontMetrics().averageCharWidth() * std::min(characters, 8));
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
  auto* label = new QLabel(text, row);
  label->setObjectName(QStringLiteral("check_text"));
  label->setFont(app_font(10));
  label->setWordWrap(true);
  label->setStyleSheet(QStringLiteral("color: #2c3e50; background: transparent;"));
  // Clicking the text toggles the box, as a check box's own text would.
  label->installEventFilter(new CheckTextClick(box, label));
  layout->addWidget(box, 0, Qt::AlignTop);
  layout->addWidget(label, 1);
  return {row, box, label};
}

QString app_style_sheet() {
  // Filled buttons: background, hover, text. "secondary" is the outline button.
  struct Look {
    const char* name;
    const char* fill;
    const char* hover;
    const char* text;
  };
  const Look looks[] = {
      {"primary", "#6c47d9", "#5a3bc7", "#fff"}, {"secondary", "#e8ecf1", "#d5dce4", "#2c3e50"},
      {"info", "#3498db", "#2980b9", "#fff"},    {"danger", "#e74c3c", "#c0392b", "#fff"},
      {"success", "#27ae60", "#219a52", "#fff"}, {"warning", "#f39c12", "#e67e22", "#fff"}};
  QString sheet =
      QStringLiteral(
          "QMainWindow, QWidget#main_frame, QWidget#side_panel { background: %1; }"
          "QFrame[card=\"true\"] { background: #ffffff; border: 1px solid #e1e6ec; border-radius: 10px; }"
          "QFrame[card=\"true\"] QFrame[card=\"true\"] { background: #fbfcfd; }"
          "QLineEdit, QPlainTextEdit { border: 3px solid #dee2e6; border-radius: 6px; background: #ffffff;"
          " padding: 1px; color: #2c3e50; }"
          "QLineEdit:disabled { background: #eef0f2; color: #95a5a6; }"
          "QPlainTextEdit#text_log { background: #f8f9fa; selection-background-color: #3498db;"
          " selection-color: #ffffff; }"
          "QCheckBox, QRadioButton { background: transparent; color: #2c3e50; spacing: 6px; }"
          "QCheckBox::indicator, QRadioButton::indicator { width: 14px; height: 14px;"
          " border: 2px solid #95a5a6; background: #ffffff; }"
          "QCheckBox::indicator { border-radius: 4px; }"
          "QRadioButton::indicator { border-radius: 9px; }"
          "QCheckBox::indicator:checked, QRadioButton::indicator:checked { background: #27ae60;"
          " border-color: #27ae60; }"
          "QCheckBox::indicator:disabled, QRadioButton::indicator:disabled { border-color: #d5dce4; }"
          "QLabel#check_text:disabled { color: #95a5a6; }"
          "QPushButton { border-radius: 8px; padding: 3px 9px; }"
          "QPushButton:disabled { background: #bdc3c7; color: #ecf0f1; border-color: #bdc3c7; }")
          .arg(QString::fromUtf8(WINDOW_BACKGROUND));
  for (const auto& look : looks) {
    const QString selector =
        QStringLiteral("QPushButton[buttonStyle=\"%1\"]").arg(QString::fromUtf8(look.name));
    const bool outline = std::string_view(look.name) == "secondary";
    sheet += QStringLiteral("%1 { background: %2; color: %3; border: %4; }")
                 .arg(selector, QString::fromUtf8(look.fill), QString::fromUtf8(look.text),
                      outline ? QStringLiteral("1px solid #c8d0da") : QStringLiteral("none"));
    sheet +=
        QStringLiteral("%1:hover:enabled { background: %2; }").arg(selector, QString::fromUtf8(look.hover));
  }
  return sheet;
}

}  // namespace vidorel::app
