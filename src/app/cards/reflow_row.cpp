#include "app/cards/reflow_row.h"

#include <QBoxLayout>
#include <QResizeEvent>
#include <algorithm>

namespace vidorel::app {

ReflowRow::ReflowRow(int row_spacing, int column_spacing, QWidget* parent)
    : QWidget(parent), row_spacing_(row_spacing), column_spacing_(column_spacing) {
  layout_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(row_spacing);
}

void ReflowRow::add_part(QWidget* part, int stretch, WidthInRow width_in_row) {
  layout_->addWidget(part, stretch);
  parts_.append({layout_->itemAt(layout_->count() - 1), stretch, std::move(width_in_row)});
  arrange(width());
}

void ReflowRow::add_part(QLayout* part, int stretch, WidthInRow width_in_row) {
  layout_->addLayout(part, stretch);
  parts_.append({part, stretch, std::move(width_in_row)});
  arrange(width());
}

void ReflowRow::add_stretch() { layout_->addStretch(1); }

bool ReflowRow::is_column() const { return layout_->direction() == QBoxLayout::BottomToTop; }

int ReflowRow::width_for_row() const {
  int width = 0, shown = 0;
  for (const auto& part : parts_) {
    if (part.item->isEmpty()) continue;
    ++shown;
    if (part.width_in_row)
      width += part.width_in_row();
    else
      width += part.stretch > 0 ? part.item->minimumSize().width() : part.item->sizeHint().width();
  }
  return width + std::max(0, shown - 1) * row_spacing_;
}

void ReflowRow::arrange(int width) {
  // Bottom to top: the first part (the rightmost in a right-to-left row) goes last.
  const bool row = width >= width_for_row();
  const auto direction = row ? QBoxLayout::LeftToRight : QBoxLayout::BottomToTop;
  if (layout_->direction() != direction) {
    layout_->setDirection(direction);
    layout_->setSpacing(row ? row_spacing_ : column_spacing_);
  }
  // As narrow as the column: a row that does not fit becomes one instead of
  // widening the card.
  int narrowest = 0;
  for (const auto& part : parts_) narrowest = std::max(narrowest, part.item->minimumSize().width());
  if (minimumWidth() != narrowest) setMinimumWidth(narrowest);
}

bool ReflowRow::event(QEvent* event) {
  // A part's size changed (a new text, another look): the row may fit again, or no longer.
  if (event->type() == QEvent::LayoutRequest) arrange(width());
  return QWidget::event(event);
}

void ReflowRow::resizeEvent(QResizeEvent* event) {
  arrange(event->size().width());
  QWidget::resizeEvent(event);
}

}  // namespace vidorel::app
