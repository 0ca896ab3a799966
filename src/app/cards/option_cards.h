#pragma once

#include <QFrame>

class QCheckBox;
class QRadioButton;

namespace vidorel::app {

// "🎥 تنظیمات تیزر": var_trailer and var_collection.
class TrailerCard : public QFrame {
  Q_OBJECT
 public:
  explicit TrailerCard(QWidget* parent = nullptr);
  QCheckBox* var_trailer = nullptr;
  QCheckBox* var_collection = nullptr;
};

// "🖼 تنظیمات آیکون": var_make_icon.
class IconCard : public QFrame {
  Q_OBJECT
 public:
  explicit IconCard(QWidget* parent = nullptr);
  QCheckBox* var_make_icon = nullptr;
};

// "🎭 نوع فیلم": var_dub; the run reads dub() when it starts.
class ModeCard : public QFrame {
  Q_OBJECT
 public:
  explicit ModeCard(QWidget* parent = nullptr);
  bool dub() const;
  QRadioButton* dub_button = nullptr;
  QRadioButton* sub_button = nullptr;
};

}  // namespace vidorel::app
