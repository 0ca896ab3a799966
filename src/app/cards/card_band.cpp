/*
 * Sets two cards next to each other and divides the width between them by need. Events that can
 * change a card's texts, look or layout lead to a fresh measurement, which becomes the layout's
 * stretch factors. Measuring takes in the reflowing rows at any depth below a card.
 */
#include "app/cards/card_band.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <algorithm>

#include "app/cards/reflow_row.h"

namespace vidorel::app {

CardBand::CardBand(QWidget* right, QWidget* left, QWidget* parent) : QWidget(parent), cards_{right, left} {
  layout_ = new QHBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(6);
  for (auto* card : cards_) {
    card->setParent(this);
    layout_->addWidget(card, 1);
  }
}

int CardBand::width_for_rows(const QWidget* card) {
  if (card->findChildren<ReflowRow*>().isEmpty()) return 0;
  int width = card->minimumSizeHint().width();
  const auto* frame = qobject_cast<const QFrame*>(card);
  const int border = frame ? 2 * frame->frameWidth() : 0;
  const QMargins padding = card->layout() ? card->layout()->contentsMargins() : QMargins();
  // The widest row decides: a row of 280 with padding 8 and 8 and a frame of 1 needs 298.
  for (const auto* row : card->findChildren<ReflowRow*>())
    width = std::max(width, row->width_for_row() + padding.left() + padding.right() + border);
  return width;
}

void CardBand::share_width() {
  const bool reflowing = width_for_rows(cards_[0]) > 0 || width_for_rows(cards_[1]) > 0;
  for (int i = 0; i < 2; ++i) {
    // Without a reflowing line on either side the band is shared equally.
    const int need =
        reflowing ? std::max(width_for_rows(cards_[i]), cards_[i]->minimumSizeHint().width()) : 1;
    // A changed stretch invalidates the layout, which brings another LayoutRequest back here;
    // without the comparison that would never settle.
    if (layout_->stretch(i) != need) layout_->setStretch(i, need);
  }
}

bool CardBand::event(QEvent* event) {
  // What a card needs changes with its texts and the look in force.
  if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Polish ||
      event->type() == QEvent::StyleChange || event->type() == QEvent::Show)
    share_width();
  return QWidget::event(event);
}

}  // namespace vidorel::app
