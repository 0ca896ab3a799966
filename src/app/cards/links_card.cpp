#include "app/cards/links_card.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/cards/card_parts.h"
#include "app/cards/entry_menu.h"
#include "app/cards/reflow_row.h"
#include "app/qt_text.h"
#include "app/style/app_style.h"

namespace vidorel::app {
namespace {

constexpr int ROW_GAP = 5;

}  // namespace

LinksCard::LinksCard(QWidget* parent) : QFrame(parent) {
  auto* layout = set_up_card(this, "links_card", CARD_PADDING, CARD_LINE_GAP);

  auto* heading = card_label(QStringLiteral("🔗 لینک‌های IMDb"), "heading", 12, true, this);
  // The heading at the left shares its line with the buttons at the right,
  // above the rows; a card too narrow for both puts the heading on top.
  auto* top_line = new ReflowRow(10, CARD_LINE_GAP, this);
  top_line->setObjectName(QStringLiteral("links_top_line"));
  layout->addWidget(top_line);

  // The rows grow the card; on a short window the main card's one scroll
  // area takes them with the rest, never a scroll bar of their own.
  rows_widget_ = new QWidget(this);
  rows_widget_->setObjectName(QStringLiteral("link_rows"));
  rows_ = new QVBoxLayout(rows_widget_);
  rows_->setContentsMargins(0, 0, 0, 0);
  rows_->setSpacing(ROW_GAP);
  layout->addWidget(rows_widget_);

  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(10);
  buttons->setContentsMargins(0, 0, 0, 0);
  // Right to left: the first added stands at the right edge.
  auto* add = make_button(QStringLiteral("➕ افزودن لینک"), "primary", this);
  auto* remove = make_button(QStringLiteral("➖ حذف آخرین"), "secondary", this);
  auto* clear = make_button(QStringLiteral("🗑 پاک کردن همه"), "danger", this);
  add->setObjectName(QStringLiteral("add_url_button"));
  remove->setObjectName(QStringLiteral("remove_url_button"));
  clear->setObjectName(QStringLiteral("clear_urls_button"));
  buttons_ = {add, remove, clear};
  for (auto* button : buttons_) buttons->addWidget(button);
  top_line->add_part(buttons);
  top_line->add_stretch();
  top_line->add_part(heading);

  connect(add, &QPushButton::clicked, this, &LinksCard::add_url_field);
  connect(remove, &QPushButton::clicked, this, &LinksCard::remove_url_field);
  connect(clear, &QPushButton::clicked, this, &LinksCard::clear_url_fields);

  add_url_field();
}

std::vector<std::string> LinksCard::links() const {
  std::vector<std::string> texts;
  for (auto* entry : url_entries_) texts.push_back(utf8(entry->text()));
  return texts;
}

QString LinksCard::link(int row) const {
  // value() gives a null pointer for a row out of range, so the answer is then an empty string.
  return url_entries_.value(row) ? url_entries_[row]->text() : QString();
}

void LinksCard::set_link(int row, const QString& text) {
  if (row >= 0 && row < url_entries_.size()) url_entries_[row]->setText(text);
}

void LinksCard::add_url_field() {
  // Each row is the pair (container, input); the container centres the input.
  auto* row = new QWidget(rows_widget_);
  auto* centring = new QHBoxLayout(row);
  centring->setContentsMargins(0, 0, 0, 0);
  auto* entry = make_entry(45, row);
  entry->setMaximumWidth(entry->property("wishedWidth").toInt());
  entry->setLayoutDirection(Qt::LeftToRight);  // links read left to right
  add_context_menu(entry);
  entry->installEventFilter(this);
  centring->addStretch(1);
  centring->addWidget(entry, 100);
  centring->addStretch(1);
  rows_->addWidget(row);
  url_rows_.append(row);
  url_entries_.append(entry);
  number_rows();
  // A new row on a short window may be below the part in view.
  QTimer::singleShot(0, row, [row] {
    for (QWidget* up = row->parentWidget(); up; up = up->parentWidget())
      if (auto* area = qobject_cast<QScrollArea*>(up)) {
        area->ensureWidgetVisible(row, 0, 20);
        return;
      }
  });
}

void LinksCard::remove_url_field() {
  if (url_entries_.size() <= 1) return;
  url_entries_.removeLast();
  auto* row = url_rows_.takeLast();
  rows_->removeWidget(row);
  row->hide();
  row->deleteLater();
  number_rows();
}

void LinksCard::number_rows() {
  for (int i = 0; i < url_entries_.size(); ++i) {
    const QString number = QString::number(i + 1);  // ASCII digits whatever the locale
    url_entries_[i]->setObjectName(QStringLiteral("url_entry_") + number);
    url_entries_[i]->setAccessibleName(QStringLiteral("لینک IMDb ") + number);
  }
}

void LinksCard::empty_links() {
  for (auto* entry : url_entries_) entry->clear();
}

void LinksCard::clear_url_fields() {
  empty_links();
  emit log_requested(QStringLiteral("تمام لینک‌ها پاک شدند"));
}

// Works on the rows that exist now.
void LinksCard::set_inputs_enabled(bool enabled) {
  for (auto* entry : url_entries_) entry->setEnabled(enabled);
  for (auto* button : buttons_) button->setEnabled(enabled);
}

bool LinksCard::paste_links(int row, const QString& text) {
  const QStringList parts = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  if (parts.size() < 2 || row < 0 || row >= url_entries_.size()) return false;
  for (qsizetype i = 0; i < parts.size(); ++i) {
    const int target = row + static_cast<int>(i);
    while (url_entries_.size() <= target) add_url_field();
    url_entries_[target]->setText(parts[i]);
  }
  url_entries_[row + static_cast<int>(parts.size()) - 1]->setFocus();
  return true;
}

bool LinksCard::eventFilter(QObject* watched, QEvent* event) {
  // Several links pasted at once go one to a row.
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) {
    auto* entry = qobject_cast<QLineEdit*>(watched);
    const int row = entry ? static_cast<int>(url_entries_.indexOf(entry)) : -1;
    if (row >= 0 && entry->isEnabled() && !entry->isReadOnly()) {
      const QString text = QGuiApplication::clipboard()->text();
      // One link goes in at the cursor, as typed.
      if (!paste_links(row, text)) entry->insert(text);
      return true;
    }
  }
  // Pointer-entry paste: an empty row takes the clipboard's text as it is.
  if (event->type() == QEvent::Enter) {
    auto* entry = qobject_cast<QLineEdit*>(watched);
    if (entry && entry->isEnabled() && entry->text().isEmpty()) {
      const QString text = QGuiApplication::clipboard()->text();
      if (!text.isEmpty()) {
        entry->setCursorPosition(0);
        entry->insert(text);
      }
    }
  }
  return QFrame::eventFilter(watched, event);
}

}  // namespace vidorel::app
