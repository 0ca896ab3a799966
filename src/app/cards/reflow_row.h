#pragma once

#include <QList>
#include <QWidget>
#include <functional>

class QBoxLayout;
class QLayout;
class QLayoutItem;

namespace vidorel::app {

// A line of a card that becomes a column when the card is too narrow for it:
// side by side (in the layout's direction) while every part has the width it
// needs in a row, else one under the other, the leftmost part on top. The
// width of the row never holds the card wider than the column would.
class ReflowRow : public QWidget {
  Q_OBJECT

 public:
  // The width a part needs in a row; by default its preferred width, or its
  // minimum for a part that stretches.
  using WidthInRow = std::function<int()>;

  ReflowRow(int row_spacing, int column_spacing, QWidget* parent = nullptr);

  // stretch > 0: the part fills what is left of the row.
  void add_part(QWidget* part, int stretch = 0, WidthInRow width_in_row = {});
  void add_part(QLayout* part, int stretch = 0, WidthInRow width_in_row = {});
  // Free space between the parts of the row.
  void add_stretch();
  bool is_column() const;
  // The width the parts need side by side.
  int width_for_row() const;

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Part {
    QLayoutItem* item;
    int stretch;
    WidthInRow width_in_row;
  };
  void arrange(int width);

  QBoxLayout* layout_ = nullptr;
  QList<Part> parts_;
  int row_spacing_;
  int column_spacing_;
};

}  // namespace vidorel::app
