#include "app/windows/text_dialog.h"

#include <QDialog>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/style/app_style.h"
#include "app/style/theme.h"

namespace vidorel::app {
namespace {

QFont segoe_font(int points, bool bold) {
  QFont font(QStringLiteral("Segoe UI"), points);
  font.setFamilies(QStringList{QStringLiteral("Segoe UI")} + app_font_families());
  font.setBold(bold);
  return font;
}

// The face and size of a line, in a sheet of its own: the application's
// sheet sets every label's and would win over a font set in code.
QString font_sheet(int points, bool bold) {
  QStringList families;
  for (const auto& family : segoe_font(points, bold).families()) families << u'"' + family + u'"';
  return QStringLiteral("font-family: %1; font-size: %2pt; font-weight: %3;")
      .arg(families.join(QStringLiteral(", ")), QString::number(points),
           bold ? QStringLiteral("bold") : QStringLiteral("normal"));
}

// Persian lines stand at the right edge with their ragged edge at the left.
constexpr Qt::Alignment TEXT_ALIGNMENT = Qt::AlignRight | Qt::AlignAbsolute;

}  // namespace

TextDialog make_text_dialog(QWidget* parent, const QString& title, int width, int height) {
  auto* dialog = new QDialog(parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(title);
  dialog->setModal(true);
  dialog->setFixedSize(width, height);
  fill_with_window_background(dialog);

  auto* outer = new QVBoxLayout(dialog);
  outer->setContentsMargins(18, 18, 18, 18);
  auto* container = new QWidget(dialog);
  container->setObjectName(QStringLiteral("info_container"));
  outer->addWidget(container);
  auto* column = new QVBoxLayout(container);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  return {dialog, column};
}

QLabel* add_dialog_line(TextDialog& window, const QString& text, int points, bool bold, const char* colour,
                        bool centred, int indent) {
  auto* label = new QLabel(text, window.dialog);
  label->setFont(segoe_font(points, bold));
  // The colour by its role, so each look gives its own shade of it.
  set_label_colour(label, colour);
  label->setStyleSheet(label->styleSheet() + font_sheet(points, bold));
  label->setAlignment((centred ? Qt::AlignHCenter : TEXT_ALIGNMENT) | Qt::AlignVCenter);
  if (indent > 0) label->setIndent(indent);
  window.column->addWidget(label);
  return label;
}

void add_close_button(TextDialog& window, int space_above, int space_below) {
  window.column->addSpacing(space_above);
  auto* button = make_button(QStringLiteral("بستن"), "primary", window.dialog);
  button->setObjectName(QStringLiteral("close_button"));
  button->setFont(segoe_font(10, false));
  button->setStyleSheet(font_sheet(10, false));
  QObject::connect(button, &QPushButton::clicked, window.dialog, &QDialog::accept);
  window.column->addWidget(button, 0, Qt::AlignHCenter);
  window.column->addSpacing(space_below);
  // What the fixed size leaves over stays below the button.
  window.column->addStretch(1);
}

}  // namespace vidorel::app
