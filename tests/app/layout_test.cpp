// The main window's layout at the narrowest width the window allows, with
// real fonts and the program's style sheet. A ctest entry of its own runs the
// first test on an X server (xvfb) as well, where VIDOREL_SCREENSHOT_DIR keeps
// a picture of it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>

#include "app/cards/entry_menu.h"
#include "app/cards/links_card.h"
#include "app/cards/reflow_row.h"
#include "app/main_window/main_window.h"
#include "app/qt_text.h"
#include "app_test_support.h"
#include "temp_dir.h"

namespace vidorel::app {
namespace {

class LayoutTest : public ::testing::Test {
 protected:
  LayoutTest() {
    // The program's menu bar takes its line above the frame.
    if (window_.menuBar()->actions().isEmpty()) window_.menuBar()->addMenu(QStringLiteral("فایل"));
  }

  void show_at(QSize size, int link_rows) {
    while (window_.links_card()->row_count() < link_rows) window_.links_card()->add_url_field();
    window_.resize(size);
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    // Lines that fold into columns settle over a few rounds of layout.
    for (int round = 0; round < 20; ++round) QCoreApplication::processEvents();
    ASSERT_EQ(window_.size(), size);
  }

  template <typename Widget>
  Widget* find(const char* name) const {
    auto* widget = window_.findChild<Widget*>(QString::fromUtf8(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }

  // The widget's rectangle in the coordinates of `other`.
  static QRect rect_in(const QWidget* widget, const QWidget* other) {
    return QRect(widget->mapTo(other, QPoint(0, 0)), widget->size());
  }

  QApplication& application_ = test_support::test_application();
  test_support::ScopedAppData app_data_;
  MainWindow window_;
};

TEST_F(LayoutTest, NineHundredWideShowsEverythingWithFiveLinkRows) {
  show_at(QSize(900, 800), 5);
  auto* scroll = find<QScrollArea>("main_scroll");
  ASSERT_NE(scroll, nullptr);
  EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << "the cards fit the width";

  // The actions and the bar stay in view: inside the card, inside the window.
  auto* main_card = find<QWidget>("main_card");
  const QRect card = main_card->rect();
  const QRect window_area = window_.rect();
  for (const char* name : {"save_movies_btn", "show_info_btn", "progress_bar"}) {
    auto* widget = find<QWidget>(name);
    EXPECT_TRUE(widget->isVisible()) << name;
    EXPECT_TRUE(card.contains(rect_in(widget, main_card)))
        << name << " lies outside the card: " << rect_in(widget, main_card).bottom() << " > "
        << card.bottom();
    EXPECT_TRUE(window_area.contains(rect_in(widget, &window_))) << name;
  }

  // Nothing is cut off at the sides: every text-bearing widget gets the width
  // its text needs and lies across the card that holds it (the bands may
  // scroll up and down on a short window, never sideways).
  for (auto* widget : main_card->findChildren<QWidget*>()) {
    if (!widget->isVisible()) continue;
    const bool control = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget);
    if (!control && !qobject_cast<QLabel*>(widget)) continue;
    const QString what = widget->objectName() + QStringLiteral(" ") + widget->accessibleName();
    const QRect placed = rect_in(widget, main_card);
    EXPECT_TRUE(placed.left() >= card.left() && placed.right() <= card.right()) << what.toStdString();
    if (qobject_cast<QAbstractButton*>(widget)) {
      EXPECT_GE(widget->width(), widget->minimumSizeHint().width()) << what.toStdString();
    }
    if (auto* label = qobject_cast<QLabel*>(widget); label && !label->wordWrap()) {
      EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << what.toStdString();
    }
  }

  if (const char* dir = std::getenv("VIDOREL_SCREENSHOT_DIR")) {
    EXPECT_TRUE(
        window_.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/main_window_900x800.png")));
  }
}

// Rows added on a shown window grow the card: the main card's one scroll area
// takes them, the actions and the bar stay in view, and no row scrolls alone.
TEST_F(LayoutTest, AddedRowsScrollWithTheCardsAsOneArea) {
  show_at(QSize(900, 800), 1);
  auto* add = find<QPushButton>("add_url_button");
  for (int i = 0; i < 5; ++i) QTest::mouseClick(add, Qt::LeftButton);
  for (int round = 0; round < 20; ++round) QCoreApplication::processEvents();
  auto* main_card = find<QWidget>("main_card");
  EXPECT_TRUE(main_card->rect().contains(rect_in(find<QWidget>("progress_bar"), main_card)));
  EXPECT_TRUE(main_card->rect().contains(rect_in(find<QWidget>("save_movies_btn"), main_card)));
  EXPECT_EQ(window_.findChildren<QScrollArea*>().size(), 1) << "no scroll area inside another";
  auto* links = window_.links_card();
  ASSERT_EQ(links->row_count(), 6);
  for (int row = 1; row <= 6; ++row) {
    auto* entry = find<QLineEdit>(qPrintable(QStringLiteral("url_entry_%1").arg(row)));
    EXPECT_GE(entry->height(), entry->minimumSizeHint().height()) << "every row whole, row " << row;
  }
  window_.resize(1020, 1100);
  for (int round = 0; round < 20; ++round) QCoreApplication::processEvents();
  EXPECT_FALSE(find<QScrollArea>("main_scroll")->verticalScrollBar()->isVisible()) << "room for every row";
}

// Three links pasted into a row, one a line or between blanks, fill three rows.
TEST_F(LayoutTest, PastingSeveralLinksFillsAsManyRows) {
  show_at(QSize(900, 800), 1);
  auto* links = window_.links_card();
  struct Case {
    QString clipboard;
    int rows;
  };
  const Case cases[] = {
      {QStringLiteral("https://www.imdb.com/title/tt0000001/\nhttps://www.imdb.com/title/tt0000002/\n"
                      "https://www.imdb.com/title/tt0000003/\n"),
       3},
      {QStringLiteral("  tt0000001 tt0000002\ttt0000003 "), 3},
  };
  for (const auto& c : cases) {
    while (links->row_count() > 1) links->remove_url_field();
    links->empty_links();
    QGuiApplication::clipboard()->setText(c.clipboard);
    auto* entry = find<QLineEdit>("url_entry_1");
    entry->setFocus();
    QTest::keySequence(entry, QKeySequence::Paste);
    ASSERT_EQ(links->row_count(), c.rows) << c.clipboard.toStdString();
    const QStringList expected =
        c.clipboard.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (int row = 0; row < c.rows; ++row) EXPECT_EQ(links->link(row), expected[row]);
  }
  // The input's own Paste entry does the same.
  while (links->row_count() > 1) links->remove_url_field();
  links->empty_links();
  QGuiApplication::clipboard()->setText(QStringLiteral("tt1 tt2 tt3"));
  paste_at_cursor(find<QLineEdit>("url_entry_1"));
  EXPECT_EQ(links->row_count(), 3);
  EXPECT_EQ(links->link(2), QStringLiteral("tt3"));
  // One link pastes as ever, into the row at the cursor.
  QGuiApplication::clipboard()->setText(QStringLiteral("tt9"));
  // Rows removed above are gone before a row is looked up by its name.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  paste_at_cursor(find<QLineEdit>("url_entry_3"));
  EXPECT_EQ(links->row_count(), 3);
  EXPECT_EQ(links->link(2), QStringLiteral("tt3tt9"));
}

// On a window tall enough for every band; a shorter one scrolls the bands.
TEST_F(LayoutTest, MarginsAndGapsAsDrawn) {
  show_at(QSize(1020, 950), 1);
  auto* main_frame = find<QWidget>("main_frame");
  const QRect frame = rect_in(main_frame, window_.centralWidget());
  EXPECT_EQ(frame.left(), 8);
  EXPECT_EQ(frame.top(), 8);
  EXPECT_EQ(window_.centralWidget()->width() - frame.right() - 1, 8);
  EXPECT_EQ(window_.centralWidget()->height() - frame.bottom() - 1, 0);

  auto* side_panel = find<QWidget>("side_panel");
  EXPECT_EQ(side_panel->width(), 340);
  EXPECT_EQ(rect_in(side_panel, main_frame).left(), 10) << "padding 10, side panel at the left";
  EXPECT_EQ(rect_in(side_panel, main_frame).top(), 10);
  auto* main_card = find<QWidget>("main_card");
  EXPECT_EQ(main_frame->width() - rect_in(main_card, main_frame).right() - 1, 10) << "main card at the right";
  EXPECT_FALSE(find<QScrollArea>("main_scroll")->verticalScrollBar()->isVisible());
  auto top = [&](const char* name) { return rect_in(find<QWidget>(name), main_card).top(); };
  auto bottom = [&](const char* name) { return rect_in(find<QWidget>(name), main_card).bottom() + 1; };
  // Paddings are counted inside a card's border.
  auto border = [&](const char* name) { return find<QFrame>(name)->frameWidth(); };
  EXPECT_EQ(rect_in(find<QWidget>("links_card"), main_card).left(), border("main_card") + 10) << "padding 10";
  EXPECT_EQ(top("poster_card") - bottom("links_card"), 6);
  EXPECT_EQ(top("download_card") - bottom("poster_card"), 6);
  EXPECT_EQ(top("icon_card") - bottom("download_card"), 6);
  // The trailer and mode cards stand one above the other beside the poster card.
  EXPECT_EQ(top("mode_card") - bottom("trailer_card"), 6);
  EXPECT_EQ(bottom("mode_card"), bottom("poster_card"));
  EXPECT_EQ(top("progress_frame") - bottom("action_frame"), 6);
  // Two cards to a band, 3 pixels on each side of the seam; the first stands at the right.
  const QRect poster = rect_in(find<QWidget>("poster_card"), main_card);
  const QRect trailer = rect_in(find<QWidget>("trailer_card"), main_card);
  EXPECT_EQ(poster.left() - trailer.right() - 1, 6);
  EXPECT_EQ(poster.top(), trailer.top());

  // Band cards have a padding of 8, the log card 6, with 4 pixels down to the advertisement.
  auto padding = [&](const char* name) {
    auto* card = find<QWidget>(name);
    QRect content;
    for (auto* child : card->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (child->isVisible()) content |= child->geometry();
    const int edge = border(name);
    return QMargins(content.left() - edge, content.top() - edge, card->width() - edge - content.right() - 1,
                    card->height() - edge - content.bottom() - 1);
  };
  for (const char* name : {"links_card", "poster_card", "trailer_card", "save_card", "download_card",
                           "icon_card", "mode_card"}) {
    const QMargins margins = padding(name);
    EXPECT_EQ(margins.left(), 8) << name;
    EXPECT_EQ(margins.top(), 8) << name;
    EXPECT_EQ(margins.right(), 8) << name;
  }
  auto* log_card = find<QWidget>("log_card");
  EXPECT_EQ(padding("log_card"), QMargins(6, 6, 6, 6));
  if (const char* dir = std::getenv("VIDOREL_SCREENSHOT_DIR")) {
    EXPECT_TRUE(
        window_.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/main_window_1020x950.png")));
  }
  EXPECT_EQ(rect_in(find<QWidget>("ad_frame"), side_panel).top() - rect_in(log_card, side_panel).bottom() - 1,
            4);
}

TEST_F(LayoutTest, TheCustomPosterLineAndHeading) {
  show_at(QSize(1020, 750), 1);
  auto* card = find<QFrame>("poster_card");
  const int edge = card->frameWidth() + 8;
  auto left = [&](const char* name) { return rect_in(find<QWidget>(name), card).left(); };
  auto right = [&](const char* name) { return rect_in(find<QWidget>(name), card).right(); };
  // At the right, from right to left with 12 pixels between: select, clear.
  EXPECT_EQ(card->width() - 1 - right("select_poster_button"), edge);
  EXPECT_EQ(left("select_poster_button") - right("clear_poster_button") - 1, 12);
  // At the left: the status icon, then the file name to its right.
  EXPECT_EQ(left("status_icon"), edge);
  EXPECT_LT(right("status_icon"), left("custom_poster_label"));
  EXPECT_LT(right("custom_poster_label"), left("clear_poster_button"));
  // The heading stands at the left with "(اختیاری)" 10 pixels to its right.
  QLabel *heading = nullptr, *note = nullptr;
  for (auto* label : card->findChildren<QLabel*>()) {
    if (label->text() == QStringLiteral("🎨 پوستر کاستوم")) heading = label;
    if (label->text() == QStringLiteral("(اختیاری)")) note = label;
  }
  ASSERT_TRUE(heading && note);
  EXPECT_EQ(rect_in(heading, card).left(), edge);
  EXPECT_EQ(rect_in(note, card).left() - rect_in(heading, card).right() - 1, 10);
  // The custom-name check box 12 pixels below the poster line.
  EXPECT_EQ(rect_in(find<QWidget>("var_use_custom_name")->parentWidget(), card).top() -
                (rect_in(find<QWidget>("poster_line"), card).bottom() + 1),
            12);
}

TEST_F(LayoutTest, TheLogScrollBarStandsAtTheRight) {
  show_at(QSize(1020, 750), 1);
  auto* log = find<QPlainTextEdit>("text_log");
  auto* bar = log->verticalScrollBar();
  ASSERT_TRUE(bar->isVisible());
  const QRect bar_rect = rect_in(bar, log);
  EXPECT_GT(bar_rect.left(), log->width() / 2) << "the scroll bar stands at the panel's right";
  EXPECT_GE(rect_in(bar, log).left(), rect_in(log->viewport(), log).right());
  // Each line takes its own direction: a Persian line still reads from the
  // right, even behind its isolated time, and every line stands at the right.
  const QTextOption option = log->document()->defaultTextOption();
  EXPECT_EQ(option.textDirection(), Qt::LayoutDirectionAuto);
  EXPECT_TRUE(option.alignment() & Qt::AlignRight);
  log->setPlainText(QStringLiteral("[") + ltr_isolated(QStringLiteral("10:00:00")) +
                    QStringLiteral("] لینک: ") + ltr_isolated(QStringLiteral("https://example.org/a")) +
                    QStringLiteral("\nplain English line"));
  EXPECT_EQ(log->document()->firstBlock().textDirection(), Qt::RightToLeft);
  EXPECT_EQ(log->document()->lastBlock().textDirection(), Qt::LeftToRight);
}

// A line that does not fit becomes a column, the leftmost part on top, and
// never holds its parent wider than the column.
TEST(ReflowRowTest, ARowThatDoesNotFitBecomesAColumn) {
  test_support::test_application();
  QWidget holder;
  holder.setLayoutDirection(Qt::RightToLeft);
  auto* layout = new QVBoxLayout(&holder);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* line = new ReflowRow(10, 4, &holder);
  auto* button = new QPushButton(QStringLiteral("📋 چسباندن"));
  auto* entry = new QLineEdit();
  entry->setMinimumWidth(60);
  line->add_part(button);
  line->add_part(entry, 1);
  layout->addWidget(line);
  layout->addStretch(1);
  const int row_width = button->sizeHint().width() + 10 + 60;
  EXPECT_EQ(line->width_for_row(), row_width);
  EXPECT_EQ(line->minimumWidth(), std::max(button->minimumSizeHint().width(), 60));

  for (const int width : {row_width + 100, row_width, row_width - 1, 40}) {
    holder.resize(width, 200);
    holder.show();
    for (int round = 0; round < 5; ++round) QCoreApplication::processEvents();
    const bool column = width < row_width;
    EXPECT_EQ(line->is_column(), column) << width;
    if (column) {
      EXPECT_LT(entry->geometry().bottom(), button->geometry().top()) << "the input (left in a row) on top";
      EXPECT_EQ(entry->width(), line->width());
    } else {
      EXPECT_EQ(button->geometry().right(), line->width() - 1) << "the first part at the right";
      EXPECT_EQ(button->geometry().left() - entry->geometry().right() - 1, 10);
      EXPECT_NEAR(button->geometry().center().y(), entry->geometry().center().y(), 1) << "one line";
    }
  }
}

// Every control tells a screen reader what it is.
TEST_F(LayoutTest, EveryControlHasAnAccessibleName) {
  auto* links = window_.links_card();
  links->add_url_field();
  links->add_url_field();
  links->remove_url_field();
  links->add_url_field();
  int controls = 0;
  auto check = [&](QWidget* widget) {
    ++controls;
    EXPECT_FALSE(widget->accessibleName().trimmed().isEmpty())
        << widget->metaObject()->className() << " " << widget->objectName().toStdString();
  };
  for (auto* widget : window_.findChildren<QLineEdit*>()) check(widget);
  for (auto* widget : window_.findChildren<QPushButton*>()) check(widget);
  for (auto* widget : window_.findChildren<QCheckBox*>()) check(widget);
  for (auto* widget : window_.findChildren<QRadioButton*>()) check(widget);
  EXPECT_GE(controls, 25);

  ASSERT_EQ(links->row_count(), 3);
  for (int row = 1; row <= 3; ++row)
    EXPECT_EQ(find<QLineEdit>(qPrintable(QStringLiteral("url_entry_%1").arg(row)))->accessibleName(),
              QStringLiteral("لینک IMDb %1").arg(row));
  EXPECT_EQ(find<QLineEdit>("entry_custom_url")->accessibleName(),
            QStringLiteral("آدرس دانلود مستقیم (HTTP/HTTPS):"));
  EXPECT_EQ(find<QLineEdit>("entry_custom_title")->accessibleName(), QStringLiteral("نام پوشه کاستم:"));
  EXPECT_EQ(find<QPushButton>("save_movies_btn")->accessibleName(), QStringLiteral("🚀 ساخت پوشه و دانلود"));
  EXPECT_EQ(find<QCheckBox>("var_make_icon")->accessibleName(),
            QStringLiteral("ساخت آیکون پوشه برای هر فیلم"));
  EXPECT_EQ(find<QRadioButton>("dub_button")->accessibleName(), QStringLiteral("دوبله (Dub)"));
}

}  // namespace
}  // namespace vidorel::app
