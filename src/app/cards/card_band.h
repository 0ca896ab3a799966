#pragma once

#include <QWidget>

class QHBoxLayout;

namespace vidorel::app {

// Two cards side by side, 3 pixels on each side of the seam; the first stands
// at the right in the right-to-left layout. Both stretch to fill the band, in
// proportion to the width each needs to keep its lines whole, so that a
// narrow window folds a card's line into a column only when the band cannot
// hold both cards' lines.
class CardBand : public QWidget {
  Q_OBJECT

 public:
  CardBand(QWidget* right, QWidget* left, QWidget* parent = nullptr);

  // The width a card needs with every reflowing line of it in a row; 0 for a
  // card without such lines.
  static int width_for_rows(const QWidget* card);

 protected:
  bool event(QEvent* event) override;

 private:
  void share_width();

  QHBoxLayout* layout_ = nullptr;
  QWidget* cards_[2];
};

}  // namespace vidorel::app
