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
  bool trailer() const;
  void set_trailer(bool on);
  bool collection() const;
  void set_collection(bool on);

 private:
  QCheckBox* var_trailer_ = nullptr;
  QCheckBox* var_collection_ = nullptr;
};

// "🖼 تنظیمات آیکون": var_make_icon and var_nfo (media-server sidecar files).
class IconCard : public QFrame {
  Q_OBJECT
 public:
  explicit IconCard(QWidget* parent = nullptr);
  bool make_icon() const;
  void set_make_icon(bool on);
  bool nfo() const;
  void set_nfo(bool on);

 private:
  QCheckBox* var_make_icon_ = nullptr;
  QCheckBox* var_nfo_ = nullptr;
};

// "🎭 نوع فیلم": var_dub; the run reads dub() when it starts.
class ModeCard : public QFrame {
  Q_OBJECT
 public:
  explicit ModeCard(QWidget* parent = nullptr);
  bool dub() const;
  void set_dub(bool dub);

 private:
  QRadioButton* dub_button_ = nullptr;
  QRadioButton* sub_button_ = nullptr;
};

}  // namespace vidorel::app
