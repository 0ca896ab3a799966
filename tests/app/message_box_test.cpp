#include "app/windows/message_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGlyphRun>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QTimer>
#include <limits>
#include <ostream>
#include <vector>

#include "app/qt_text.h"
#include "app_test_support.h"

namespace vidorel::app {
namespace {

// What the label of a shown box holds and how it stands.
struct ShownLabel {
  QString text;
  QFont font;
  Qt::LayoutDirection direction = Qt::LeftToRight;
  Qt::Alignment alignment;
  bool word_wrap = false;
  QRect contents;  // in the label's own coordinates
  QSize size;
  int height_for_width = -1;
  QImage image;
};

// Shows a real box and reads its label once the box is on screen.
ShownLabel shown_label(const QString& text) {
  ShownLabel seen;
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (auto* widget : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(widget);
      if (!box || !box->isVisible()) continue;
      auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
      if (!label) continue;
      poll.stop();
      seen.text = label->text();
      seen.font = label->font();
      seen.direction = label->layoutDirection();
      seen.alignment = QStyle::visualAlignment(label->layoutDirection(), label->alignment());
      seen.word_wrap = label->wordWrap();
      seen.contents = label->contentsRect();
      seen.size = label->size();
      seen.height_for_width = label->heightForWidth(label->width());
      seen.image = label->grab().toImage();
      box->done(QMessageBox::Ok);
      return;
    }
  });
  poll.start();
  show_error(nullptr, QStringLiteral("خطا در پردازش فیلم"), text);
  return seen;
}

// Where every line of the label's text is drawn, as the label draws plain text.
QRect drawn_text_rect(const ShownLabel& label) {
  QImage canvas(label.size, QImage::Format_ARGB32);
  QPainter painter(&canvas);
  painter.setLayoutDirection(label.direction);
  painter.setFont(label.font);
  const int flags = int(label.alignment) | (label.word_wrap ? Qt::TextWordWrap : 0);
  return painter.boundingRect(label.contents, flags, label.text);
}

// The horizontal extent of the pixels that are not the label's background.
std::pair<int, int> ink_columns(const QImage& image) {
  const QColor background = image.pixelColor(0, 0);
  int left = image.width(), right = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      if (std::abs(pixel.red() - background.red()) + std::abs(pixel.green() - background.green()) +
              std::abs(pixel.blue() - background.blue()) >
          60) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  return {left, right};
}

// Whether the characters of run inside text follow each other from left to
// right on one line, as Qt lays the text out in that direction.
bool reads_left_to_right(QString text, const QString& run, const QFont& font, Qt::LayoutDirection direction) {
  text.replace(QLatin1Char('\n'), QChar::LineSeparator);
  QTextLayout layout(text, font);
  QTextOption option;
  option.setTextDirection(direction);
  layout.setTextOption(option);
  layout.beginLayout();
  for (auto line = layout.createLine(); line.isValid(); line = layout.createLine()) line.setLineWidth(1e6);
  layout.endLayout();
  // The box may show the run with joiners that keep it on one line.
  const QString shown = text.contains(run) ? run : unbroken(run);
  const auto start = text.indexOf(shown);
  if (start < 0) return false;
  const auto line = layout.lineForTextPosition(int(start));
  qreal previous = -std::numeric_limits<qreal>::infinity();
  for (auto i = start; i < start + shown.size(); ++i) {
    if (text[i] == WORD_JOINER) continue;
    const auto runs = line.glyphRuns(int(i), 1);
    if (runs.isEmpty() || runs.front().positions().isEmpty()) return false;
    const qreal x = runs.front().positions().front().x();
    if (x <= previous) return false;
    previous = x;
  }
  return true;
}

// Whether the label, wrapped at its width as it draws itself, keeps the run on one line.
bool on_one_line(const ShownLabel& label, const QString& run) {
  QString text = label.text;
  text.replace(QLatin1Char('\n'), QChar::LineSeparator);
  const QString shown = text.contains(run) ? run : unbroken(run);
  const auto start = text.indexOf(shown);
  if (start < 0) return false;
  QTextLayout layout(text, label.font);
  QTextOption option;
  option.setTextDirection(label.direction);
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  for (auto line = layout.createLine(); line.isValid(); line = layout.createLine())
    line.setLineWidth(label.contents.width());
  layout.endLayout();
  return layout.lineForTextPosition(int(start)).lineNumber() ==
         layout.lineForTextPosition(int(start + shown.size() - 1)).lineNumber();
}

QString isolated(const QString& text) { return ltr_isolated(text); }

struct BoxCase {
  const char* name;
  QString text;
  QString link;  // a run that must read left to right; empty for none
  bool right_to_left;
};

std::vector<BoxCase> box_cases() {
  const QString episode = QStringLiteral("https://www.imdb.com/title/tt2100004/");
  const QString series = QStringLiteral("https://www.imdb.com/title/tt2100002/");
  const QString folder = QStringLiteral("/home/user/Downloads/Series/Iron Crown (2021)/Season 01/");
  return {
      {"episode_link",
       QStringLiteral("خطا در پردازش فیلم ") + isolated(episode) +
           QStringLiteral(":\nکد tt2100004 یک قسمت از سریال «Iron Crown» است، نه خود فیلم یا سریال.\n"
                          "برای ساخت پوشهٔ سریال این لینک را وارد کنید: ") +
           isolated(series) +
           QStringLiteral(
               "\n\nجزئیات خطا:\n    save_movies > get_movie_or_tv_info(tt2100004) gave no title record"),
       series, true},
      {"path_not_yet_isolated",
       QStringLiteral("ساخت پوشه ") + folder + QStringLiteral("\nناموفق بود: دسترسی نیست"), folder.trimmed(),
       true},
      {"long_persian_line",
       QStringLiteral("این پیام بلند است و باید در چند سطر بشکند، چون هیچ سطری نباید از لبهٔ پنجره بیرون "
                      "بزند، هر چقدر هم که طولانی باشد و هر چقدر هم که واژه داشته باشد، تا پایان.") +
           isolated(episode),
       episode, true},
      {"link_that_would_wrap",
       QStringLiteral(
           "فایل آپدیت در این سیستم اجرا نمی‌شود. نسخه مناسب را از صفحه دانلود بگیرید: ") +
           QStringLiteral("https://www.example.org/vidorel/downloads/windows/latest/setup"),
       QStringLiteral("https://www.example.org/vidorel/downloads/windows/latest/setup"), true},
      {"short_persian", QStringLiteral("ذخیره شد ✅"), QString(), true},
      {"english",
       QStringLiteral("Could not save the settings file: the disk is full. Free some space, then try again."),
       QString(), false},
  };
}

void PrintTo(const BoxCase& box, std::ostream* out) { *out << box.name; }

class MessageBoxTest : public ::testing::TestWithParam<BoxCase> {
 protected:
  void SetUp() override { test_support::test_application(); }
};

TEST_P(MessageBoxTest, EveryLineLiesInsideTheLabelOnItsReadingSide) {
  const auto& box = GetParam();
  const auto label = shown_label(box.text);
  ASSERT_FALSE(label.text.isEmpty());
  EXPECT_EQ(without_direction_marks(label.text), without_direction_marks(box.text));

  const QRect drawn = drawn_text_rect(label);
  EXPECT_TRUE(label.contents.contains(drawn))
      << "text " << drawn.x() << "," << drawn.y() << " " << drawn.width() << "x" << drawn.height()
      << " in label " << label.contents.width() << "x" << label.contents.height();
  if (label.word_wrap) {
    EXPECT_LE(label.height_for_width, label.size.height());
  }

  EXPECT_EQ(label.direction, box.right_to_left ? Qt::RightToLeft : Qt::LeftToRight);
  EXPECT_TRUE(label.alignment & (box.right_to_left ? Qt::AlignRight : Qt::AlignLeft));
  // The drawn letters start on the reading side.
  const auto [left, right] = ink_columns(label.image);
  ASSERT_GE(right, left);
  if (box.right_to_left) {
    EXPECT_GE(right, label.image.width() - 8);
  } else {
    EXPECT_LE(left, 8);
  }

  if (!box.link.isEmpty()) {
    EXPECT_TRUE(reads_left_to_right(label.text, box.link, label.font, label.direction));
    // Only at a space may a path still wrap.
    if (!box.link.contains(u' ')) {
      EXPECT_TRUE(on_one_line(label, box.link)) << "a link that fits a line is never broken inside";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Boxes, MessageBoxTest, ::testing::ValuesIn(box_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The check itself: without its isolates a link's trailing slash goes to the
// left in Persian text, so a lost isolate shows.
TEST(MessageBoxTextTest, ALinkWithoutItsIsolatesDoesNotReadLeftToRight) {
  test_support::test_application();
  const QString link = QStringLiteral("https://www.imdb.com/title/tt2100002/");
  const QString text = QStringLiteral("این لینک را وارد کنید: ");
  const QFont font = QApplication::font();
  EXPECT_FALSE(reads_left_to_right(text + link, link, font, Qt::RightToLeft));
  EXPECT_TRUE(reads_left_to_right(text + ltr_isolated(link), link, font, Qt::RightToLeft));
}

}  // namespace
}  // namespace vidorel::app
