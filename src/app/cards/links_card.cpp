/*
 * Keeps a growing list of link inputs inside a scroll area, with buttons to add, remove and clear.
 * url_rows_ and url_entries_ run in parallel, one container and one input per row, so adding and
 * removing must change both and then renumber. The rows area reports the full height of its rows,
 * and the owner may cap it with limit_rows_height, using the height queries to decide how much to
 * allow. Hovering over an empty input fills it from the clipboard through the event filter.
 */
#include "cards/links_card.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "cards/card_parts.h"
#include "cards/entry_menu.h"
#include "qt_text.h"
#include "style/app_style.h"

namespace vidorel::app {
namespace {

// On a short window the rows give way down to this many, the rest scrolling
// inside the card, so that the build button stays in view.
constexpr int ROWS_ALWAYS_SHOWN = 2;
constexpr int ROW_GAP = 5;

// The rows at their full height unless the window limits it.
class LinkRowsArea : public QScrollArea {
 public:
  using QScrollArea::QScrollArea;
  // QScrollArea's own hint is capped at a size based on the font, which would cut off a long list;
  // this one passes on the rows' full size.
  QSize sizeHint() const override { return widget() ? widget()->sizeHint() : QSize(); }
  QSize minimumSizeHint() const override {
    // The width is kept, as there is no horizontal scrolling, but the height may shrink to
    // nothing; the useful lower bound is set in limit_rows_height.
    return widget() ? QSize(widget()->minimumSizeHint().width(), 0) : QSize();
  }

 protected:
  // The rows' own layout is not the card's: a row shown or gone changes the
  // rows' size without telling the card.
  bool eventFilter(QObject* watched, QEvent* event) override {
    // QScrollArea already filters its widget's events, so no extra installation is needed.
    // updateGeometry makes the card's layout ask for the hints again.
    if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
    return QScrollArea::eventFilter(watched, event);
  }
};

}  // namespace

LinksCard::LinksCard(QWidget* parent) : QFrame(parent) {
  auto* layout = set_up_card(this, "links_card", CARD_PADDING, CARD_LINE_GAP);

  auto* heading = card_label(QStringLiteral("🔗 لینک‌های IMDb"), "heading", 12, true, this);
  layout->addWidget(heading, 0, Qt::AlignLeft | Qt::AlignAbsolute);

  auto* rows = new QWidget();
  rows->setObjectName(QStringLiteral("link_rows"));
  rows_ = new QVBoxLayout(rows);
  rows_->setContentsMargins(0, 0, 0, 0);
  rows_->setSpacing(ROW_GAP);
  rows_area_ = new LinkRowsArea(this);
  rows_area_->setObjectName(QStringLiteral("link_rows_area"));
  rows_area_->setFrameShape(QFrame::NoFrame);
  rows_area_->setWidgetResizable(true);
  rows_area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  rows_area_->setWidget(rows);
  rows_area_->setAutoFillBackground(false);
  rows_area_->viewport()->setAutoFillBackground(false);
  rows->setAutoFillBackground(false);
  layout->addWidget(rows_area_);

  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(10);
  // Right to left: the first added stands at the right edge.
  auto* add = make_button(QStringLiteral("➕ افزودن لینک"), "primary", this);
  auto* remove = make_button(QStringLiteral("➖ حذف آخرین"), "secondary", this);
  auto* clear = make_button(QStringLiteral("🗑 پاک کردن همه"), "danger", this);
  add->setObjectName(QStringLiteral("add_url_button"));
  remove->setObjectName(QStringLiteral("remove_url_button"));
  clear->setObjectName(QStringLiteral("clear_urls_button"));
  buttons_ = {add, remove, clear};
  for (auto* button : buttons_) buttons->addWidget(button);
  buttons->addStretch(1);
  layout->addLayout(buttons);

  connect(add, &QPushButton::clicked, this, &LinksCard::add_url_field);
  connect(remove, &QPushButton::clicked, this, &LinksCard::remove_url_field);
  connect(clear, &QPushButton::clicked, this, &LinksCard::clear_url_fields);

  // Establishes the first row, which remove_url_field never takes away.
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

// The input takes nearly all the width at stretch 1:100:1 until it reaches its maximum; beyond
// that the two side stretches share the rest and keep it centred. The delayed scroll waits for the
// layout to place the row, and with the row as its context it is dropped if the row is deleted
// first.
void LinksCard::add_url_field() {
  // Each row is the pair (container, input); the container centres the input.
  auto* row = new QWidget(rows_area_->widget());
  auto* centring = new QHBoxLayout(row);
  centring->setContentsMargins(0, 0, 0, 0);
  auto* entry = make_entry(45, row);
  entry->setMaximumWidth(entry->property("wishedWidth").toInt());
  entry->setLayoutDirection(Qt::LeftToRight);  // links read left to right
  add_context_menu(entry);
  // Routes the input's pointer events to eventFilter below, which does the paste on entry.
  entry->installEventFilter(this);
  centring->addStretch(1);
  centring->addWidget(entry, 100);
  centring->addStretch(1);
  rows_->addWidget(row);
  url_rows_.append(row);
  url_entries_.append(entry);
  number_rows();
  rows_area_->updateGeometry();
  // A new row on a short window may be below the rows in view.
  QTimer::singleShot(0, row, [this, row] { rows_area_->ensureWidgetVisible(row); });
}

void LinksCard::remove_url_field() {
  if (url_entries_.size() <= 1) return;
  url_entries_.removeLast();
  auto* row = url_rows_.takeLast();
  rows_->removeWidget(row);
  // Deletion waits for the event loop, so the row is hidden now to disappear at once.
  row->hide();
  row->deleteLater();
  number_rows();
  rows_area_->updateGeometry();
}

int LinksCard::rows_full_height() const { return rows_area_->widget()->sizeHint().height(); }

// With rows 30 pixels high, two or more need 30 + 5 + 30 = 65 and a single row needs 30.
int LinksCard::rows_least_height() const {
  int height = 0;
  const int shown = std::min<int>(ROWS_ALWAYS_SHOWN, url_rows_.size());
  for (int i = 0; i < shown; ++i) height += url_rows_[i]->sizeHint().height() + (i > 0 ? ROW_GAP : 0);
  return height;
}

int LinksCard::rows_shown_height() const { return std::min(rows_full_height(), rows_area_->maximumHeight()); }

// With four 30 pixel rows the full height is 135 and the least 65, so a limit of 40 is raised to
// 65 and the rows scroll, while a limit of 200 shows them all without a bar. The bar's policy is
// worked out only here, from the rows present at the time of the call.
void LinksCard::limit_rows_height(int pixels) {
  const int limit = pixels < 0 ? QWIDGETSIZE_MAX : std::max(pixels, rows_least_height());
  if (rows_area_->maximumHeight() != limit) rows_area_->setMaximumHeight(limit);
  rows_area_->setVerticalScrollBarPolicy(limit < rows_full_height() ? Qt::ScrollBarAsNeeded
                                                                    : Qt::ScrollBarAlwaysOff);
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

bool LinksCard::eventFilter(QObject* watched, QEvent* event) {
  // Pointer-entry paste: an empty row takes the clipboard's text as it is.
  if (event->type() == QEvent::Enter) {
    auto* entry = qobject_cast<QLineEdit*>(watched);
    // Text already in a row is never overwritten, and a disabled row takes nothing.
    if (entry && entry->isEnabled() && entry->text().isEmpty()) {
      const QString text = QGuiApplication::clipboard()->text();
      if (!text.isEmpty()) {
        entry->setCursorPosition(0);
        entry->insert(text);
      }
    }
  }
  // The event is passed on, so the input still handles its own pointer entry.
  return QFrame::eventFilter(watched, event);
}

}  // namespace vidorel::app
