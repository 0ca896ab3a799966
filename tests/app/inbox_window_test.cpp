#include "app/windows/inbox_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QWheelEvent>
#include <chrono>

#include "app/main_window/main_window.h"
#include "app/menus/main_menu.h"
#include "app/qt_text.h"
#include "app/startup/startup.h"
#include "app/windows/inbox_blink.h"
#include "app/windows/web_links.h"
#include "app_test_support.h"
#include "publisher_standin.h"
#include "services/messages.h"
#include "temp_dir.h"

namespace vidorel::app {
namespace {

using namespace std::chrono_literals;
using test_support::PublisherStandin;
using test_support::ScopedAppData;

// An upper bound, not a delay: qWaitFor returns as soon as its condition holds, so only a failing
// wait takes the full 15 seconds.
constexpr int WAIT_MS = 15000;
const QString PLAIN = QStringLiteral("📬 پیام‌ها");
// Differs from BLINK_SECOND_3 only in the leading symbol, so labels have to be compared whole.
const QString COUNT_3 = QStringLiteral("🔔 پیام‌ها (3)");
const QString BLINK_FIRST_3 = QStringLiteral("🔔 پیام جدید! (3)");
const QString BLINK_SECOND_3 = QStringLiteral("📬 پیام‌ها (3)");

class InboxTest : public ::testing::Test {
 protected:
  InboxTest() {
    services::clear_inbox();
    // A short interval lets several label changes pass within milliseconds.
    inbox()->blink()->set_interval(5ms);
    // One message of each styled type, with two numeric ids and one string id, so that tests can
    // check that ids travel back to the service with their JSON type intact.
    set_messages({{{"id", 1}, {"message", "خطای مهم"}, {"message_type", "error"}},
                  {{"id", 2}, {"message", "هشدار تازه"}, {"message_type", "warning"}},
                  {{"id", "c"}, {"message", "ساخته شد"}, {"message_type", "success"}}});
  }
  ~InboxTest() override { services::clear_inbox(); }

  void set_messages(std::vector<Json> messages) {
    std::lock_guard lock(standin_.state().mutex);
    standin_.state().messages = std::move(messages);
  }
  // What a periodic check does that found new messages.
  void receive() {
    // A fatal assertion leaves only this helper: with nothing new to fetch, the announcement is
    // skipped and the failure recorded, but the calling test runs on.
    ASSERT_FALSE(services::check_messages().empty());
    announce_new_messages(&window_);
  }

  Inbox* inbox() { return inbox_of(&window_); }
  // Looked up on each call, because create_menu() installs a new cascade and a kept pointer would
  // still mean the old one.
  QMenu* cascade() { return main_menu_of(&window_)->messages_menu(); }
  QString bar_label() { return window_.menuBar()->actions().at(0)->text(); }
  // Every label the cascade of the bar now installed takes from here on.
  QStringList* record_labels() {
    auto* labels = new QStringList;
    // The fixture owns the list, so the returned pointer stays valid for the whole test; a growing
    // vector moves the unique_ptrs, not the lists.
    recorded_.emplace_back(labels);
    QMenu* menu = cascade();
    // The signal carries no text, so the title is read as it fires. With the menu as context
    // object the connection ends with that menu, and a rebuilt bar needs a recorder of its own.
    QObject::connect(menu->menuAction(), &QAction::changed, menu,
                     [labels, menu] { labels->append(menu->title()); });
    return labels;
  }
  // Goes through the menu entry as a user would. Children are listed in the order they were added,
  // so the last one is the window just opened, even while an earlier one still exists.
  InboxWindow* open() {
    QAction* entry = cascade()->actions().at(0);
    EXPECT_EQ(entry->text(), QStringLiteral("باز کردن صندوق پیام‌ها"));
    EXPECT_TRUE(entry->isEnabled());
    entry->trigger();
    const auto windows = window_.findChildren<InboxWindow*>();
    return windows.isEmpty() ? nullptr : windows.last();
  }
  static QList<QFrame*> cards(InboxWindow* window) {
    return window->findChildren<QFrame*>(QStringLiteral("inbox_card"));
  }
  // The same label carries the waiting text and the empty-inbox text; an empty result means that
  // no such label exists or that it has no text.
  static QString note(InboxWindow* window) {
    auto* label = window->findChild<QLabel*>(QStringLiteral("inbox_empty"));
    return label ? label->text() : QString();
  }
  bool wait_for_cards(InboxWindow* window, qsizetype count) {
    return QTest::qWaitFor([&] { return note(window).isEmpty() && cards(window).size() == count; }, WAIT_MS);
  }

  QApplication& application_ = test_support::test_application();
  ScopedAppData app_data_;
  PublisherStandin standin_;
  MainWindow window_;
  std::vector<std::unique_ptr<QStringList>> recorded_;
};

TEST_F(InboxTest, TheCountThenTheBlinkAlternateAndARebuiltBarIsCaughtUp) {
  EXPECT_EQ(bar_label(), PLAIN);
  // Recording has to start before receive(), since the count label is the first change expected.
  QStringList* labels = record_labels();
  receive();
  ASSERT_TRUE(QTest::qWaitFor([&] { return labels->size() >= 6; }, WAIT_MS));
  // The timer may have ticked more than six times by now, so only the first six labels are
  // compared: the count once, then the two blink texts in turn.
  EXPECT_EQ(labels->mid(0, 6), (QStringList{COUNT_3, BLINK_FIRST_3, BLINK_SECOND_3, BLINK_FIRST_3,
                                            BLINK_SECOND_3, BLINK_FIRST_3}));

  // A language switch rebuilds the bar: plain at first, then the next tick relabels it.
  main_menu_of(&window_)->create_menu();
  EXPECT_EQ(bar_label(), PLAIN);
  QStringList* after = record_labels();
  ASSERT_TRUE(QTest::qWaitFor([&] { return after->size() >= 3; }, WAIT_MS));
  // The blink may be in either phase when the bar is rebuilt, so the first label can be either
  // text; after that only the alternation is fixed.
  for (qsizetype i = 0; i < 3; ++i) {
    EXPECT_TRUE(after->at(i) == BLINK_FIRST_3 || after->at(i) == BLINK_SECOND_3)
        << after->at(i).toStdString();
    if (i > 0) {
      EXPECT_NE(after->at(i), after->at(i - 1));
    }
  }
  EXPECT_TRUE(inbox()->blink()->blinking());
  EXPECT_EQ(window_.menuBar()->actions().at(0)->menu(), cascade());
}

TEST_F(InboxTest, OpeningMarksEveryMessageReadStopsTheBlinkAndShowsTheCards) {
  receive();
  ASSERT_TRUE(inbox()->blink()->blinking());
  InboxWindow* window = open();
  ASSERT_TRUE(window);
  // The service is asked off the interface thread; meanwhile the window waits visibly.
  EXPECT_EQ(note(window), QStringLiteral("در حال دریافت پیام‌ها…"));
  EXPECT_TRUE(window->isVisible());
  ASSERT_TRUE(wait_for_cards(window, 3));

  EXPECT_FALSE(inbox()->blink()->blinking());
  EXPECT_EQ(bar_label(), PLAIN);
  EXPECT_EQ(services::unread_message_count(), 0);
  {
    std::lock_guard lock(standin_.state().mutex);
    const auto& marks = standin_.state().mark_read_requests;
    // One request for each message, in the order of the list: index 0 has the number 1, index 2
    // the string "c".
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(marks[0]["message_id"], 1);
    EXPECT_EQ(marks[2]["message_id"], "c");
  }

  EXPECT_EQ(window->windowTitle(), QStringLiteral("📬 صندوق پیام‌ها"));
  EXPECT_EQ(window->size(), QSize(620, 520));
  EXPECT_EQ(window->minimumSize(), QSize(450, 400));
  EXPECT_TRUE(window->testAttribute(Qt::WA_DeleteOnClose));
  const struct {
    QString title;
    QString colour;
  } expected[] = {{QStringLiteral("⚠️ پیام مهم"), QStringLiteral("#e74c3c")},
                  {QStringLiteral("⚠️ هشدار"), QStringLiteral("#f39c12")},
                  {QStringLiteral("✅ پیام موفقیت"), QStringLiteral("#27ae60")}};
  const auto shown = cards(window);
  for (qsizetype i = 0; i < shown.size(); ++i) {
    auto* title = shown[i]->findChild<QLabel*>(QStringLiteral("inbox_card_title"));
    ASSERT_TRUE(title);
    // Style sheet colours reach the palette only when the widget is polished, so this has to come
    // before the colour is read.
    title->ensurePolished();
    EXPECT_EQ(title->text(), expected[i].title);
    EXPECT_EQ(title->palette().color(QPalette::WindowText).name(), expected[i].colour);
    EXPECT_TRUE(title->font().bold());
    auto* remove = shown[i]->findChild<QPushButton*>(QStringLiteral("inbox_delete"));
    ASSERT_TRUE(remove);
    EXPECT_EQ(remove->text(), QStringLiteral("🗑"));
    // The button shows nothing but a symbol, so a screen reader depends on this name.
    EXPECT_FALSE(remove->accessibleName().isEmpty());
  }
  // The fixed dark look, whatever the theme: header band, list, card.
  QTest::qWait(1);
  const QImage image = window->grab().toImage();
  EXPECT_EQ(image.pixelColor(4, 4).name(), QStringLiteral("#16213e"));
  EXPECT_EQ(image.pixelColor(4, 62).name(), QStringLiteral("#1a1d2e"));
  // mapTo() gives logical coordinates while the image is in device pixels: at a ratio of 2, the
  // point (20, 70) is looked up at (40, 140).
  const QPoint in_card = shown[0]->mapTo(window, QPoint(4, 4)) * image.devicePixelRatio();
  EXPECT_EQ(image.pixelColor(in_card).name(), QStringLiteral("#252836"));

  // Opened again with nothing new: every message is marked again, the cascade stays plain.
  InboxWindow* again = open();
  ASSERT_NE(again, window);
  ASSERT_TRUE(wait_for_cards(again, 3));
  std::lock_guard lock(standin_.state().mutex);
  // Three marks from each opening, although the unread count was already 0 before the second.
  EXPECT_EQ(standin_.state().mark_read_requests.size(), 6u);
}

TEST_F(InboxTest, AnEmptyInboxSaysSoAndStillResetsTheLabel) {
  set_messages({});
  // No receive() first, as it asserts that there is something new; opening the window asks the
  // service by itself.
  InboxWindow* window = open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return note(window) == QStringLiteral("پیامی وجود ندارد."); }, WAIT_MS));
  EXPECT_TRUE(cards(window).isEmpty());
  EXPECT_EQ(bar_label(), PLAIN);
}

TEST_F(InboxTest, DeleteRemovesTheCardOnlyWhenTheServiceConfirms) {
  receive();
  InboxWindow* window = open();
  ASSERT_TRUE(wait_for_cards(window, 3));
  const auto delete_requests = [this] {
    std::lock_guard lock(standin_.state().mutex);
    return standin_.state().delete_requests.size();
  };
  {
    std::lock_guard lock(standin_.state().mutex);
    standin_.state().delete_succeeds = false;
  }
  auto* first_delete = cards(window)[0]->findChild<QPushButton*>(QStringLiteral("inbox_delete"));
  QTest::mouseClick(first_delete, Qt::LeftButton);
  EXPECT_FALSE(first_delete->isEnabled()) << "one request at a time";
  // The request is counted before its answer has been handled, so the button's return to enabled
  // is awaited too; only then do the checks below show the effect of the refusal.
  ASSERT_TRUE(QTest::qWaitFor([&] { return delete_requests() == 1 && first_delete->isEnabled(); }, WAIT_MS));
  EXPECT_EQ(cards(window).size(), 3);
  EXPECT_EQ(services::inbox_messages().size(), 3u);

  {
    std::lock_guard lock(standin_.state().mutex);
    standin_.state().delete_succeeds = true;
  }
  // The same button serves again, because the refused request left its card in place.
  QTest::mouseClick(first_delete, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return cards(window).size() == 2; }, WAIT_MS));
  EXPECT_EQ(delete_requests(), 2u);
  EXPECT_EQ(services::inbox_messages().size(), 2u);
  EXPECT_EQ(cards(window)[0]->findChild<QLabel*>(QStringLiteral("inbox_card_title"))->text(),
            QStringLiteral("⚠️ هشدار"));
  std::lock_guard lock(standin_.state().mutex);
  EXPECT_EQ(standin_.state().delete_requests[1], (Json{{"message_id", 1}}));
}

// One notch is an angle delta of 120 and moves the list by a tenth of its viewport height. With a
// viewport of 500 the unit is 50, and the three turns lead to 50, 150 and 100.
TEST_F(InboxTest, TheWheelOverAMessageScrollsTheListOneUnitPerNotch) {
  set_messages({{{"id", 1}, {"message", "یک"}},
                {{"id", 2}, {"message", "دو"}},
                {{"id", 3}, {"message", "سه"}},
                {{"id", 4}, {"message", "چهار"}},
                {{"id", 5}, {"message", "پنج"}}});
  InboxWindow* window = open();
  ASSERT_TRUE(wait_for_cards(window, 5));
  auto* list = window->findChild<QScrollArea*>(QStringLiteral("inbox_scroll"));
  // Until the layout has given the bar a range, its value cannot leave 0.
  ASSERT_TRUE(QTest::qWaitFor([list] { return list->verticalScrollBar()->maximum() > 0; }, WAIT_MS));
  const int unit = list->viewport()->height() / 10;
  auto* box = cards(window)[1]->findChild<QTextBrowser*>(QStringLiteral("inbox_text"));
  const auto turn = [box](int delta) {
    const QPointF at(box->viewport()->rect().center());
    QWheelEvent wheel(at, box->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // Sent to the text box's viewport, the widget under the pointer, so the test covers the way
    // from there to the surrounding list.
    QApplication::sendEvent(box->viewport(), &wheel);
  };
  turn(-120);
  EXPECT_EQ(list->verticalScrollBar()->value(), unit);
  turn(-240);
  EXPECT_EQ(list->verticalScrollBar()->value(), 3 * unit);
  turn(120);
  EXPECT_EQ(list->verticalScrollBar()->value(), 2 * unit);
}

// A point inside the given occurrence of a piece of the text, on the box's viewport.
QPoint point_of(QTextBrowser* box, const QString& piece, int occurrence = 0) {
  const QString text = box->toPlainText();
  // An address is shown with joiners that keep it on one line.
  const QString shown = text.contains(unbroken(piece)) ? unbroken(piece) : piece;
  int at = -1;
  // Each search starts one character after the previous hit; the initial -1 makes the first start
  // at 0.
  for (int i = 0; i <= occurrence; ++i) at = text.indexOf(shown, at + 1);
  QTextCursor cursor(box->document());
  // Two characters in, so that the point falls inside the piece rather than on its edge.
  cursor.setPosition(at + 2);
  return box->cursorRect(cursor).center();
}

TEST_F(InboxTest, OnlyWebAddressesAreLinksAndOnlyTheirFirstOccurrence) {
  // The trailing comma is part of the address: the URL expected to open below includes it.
  const std::string https = "https://ok.example/a?b=1,";
  set_messages({{{"id", 9},
                 {"message", "javascript:alert(1) file:///etc/passwd " + https + " again " + https +
                                 " <b>no markup</b>"},
                 {"message_type", "news"}}});
  InboxWindow* window = open();
  ASSERT_TRUE(wait_for_cards(window, 1));
  auto* title = cards(window)[0]->findChild<QLabel*>(QStringLiteral("inbox_card_title"));
  title->ensurePolished();
  // The type "news" has no style among the cards above and gets the plain title and blue colour.
  EXPECT_EQ(title->text(), QStringLiteral("ℹ️ پیام"));
  EXPECT_EQ(title->palette().color(QPalette::WindowText).name(), QStringLiteral("#3498db"));
  auto* box = window->findChild<QTextBrowser*>(QStringLiteral("inbox_text"));
  ASSERT_TRUE(box);
  EXPECT_TRUE(box->isReadOnly());
  EXPECT_TRUE(box->toPlainText().contains(QStringLiteral("<b>no markup</b>")));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  // Click points come from the laid-out text, so the box must have its width before they are
  // computed.
  ASSERT_TRUE(QTest::qWaitFor([box] { return box->isVisible() && box->viewport()->width() > 300; }, WAIT_MS));

  QList<QUrl> opened;
  // Collects the addresses handed to the browser for as long as it is in scope.
  ScopedBrowser browser([&opened](const QUrl& url) { opened << url; });
  const auto click = [box](const QPoint& point) {
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, point);
  };
  click(point_of(box, QStringLiteral("javascript:")));
  click(point_of(box, QStringLiteral("file:")));
  // Occurrence 1 is the second copy of the address, which must stay plain text.
  click(point_of(box, qt(https), 1));
  EXPECT_TRUE(opened.isEmpty());
  click(point_of(box, qt(https)));
  EXPECT_EQ(opened, QList<QUrl>{QUrl(qt(https))});

  // Keys do nothing in the text, the copy shortcut included.
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  QTextCursor all(box->document());
  // With everything selected, a working copy shortcut would replace the clipboard text and a
  // working Delete would empty the box.
  all.select(QTextCursor::Document);
  box->setTextCursor(all);
  box->setFocus();
  QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
  QTest::keyClick(box, Qt::Key_Delete);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
  EXPECT_TRUE(box->toPlainText().startsWith(QStringLiteral("javascript:")));
}

TEST(InboxStartupTest, AMessageFromThePeriodicCheckStartsTheBlinking) {
  QApplication& application = test_support::test_application();
  (void)application;
  ScopedAppData app_data;
  PublisherStandin standin;
  services::clear_inbox();
  {
    std::lock_guard lock(standin.state().mutex);
    standin.state().messages = {{{"id", 7}, {"message", "پیام آزمایشی"}, {"message_type", "success"}}};
  }
  // An hour far outlasts the test, so of the scheduled jobs only the first message check, due
  // after 1 ms, comes round.
  constexpr auto NEVER = std::chrono::hours(1);
  StartupOptions options;
  options.intervals = {.first_send = NEVER,
                       .app_start = NEVER,
                       .later_send_half = NEVER,
                       .first_message_check = 1ms,
                       .message_check = NEVER,
                       .update_check = NEVER};
  options.reveal = 1ms;
  options.final_pause = 1ms;
  Startup startup(options);
  QSignalSpy revealed(&startup, &Startup::revealed);
  startup.start();
  // wait() reacts only to a further signal, so the count is checked first in case the window was
  // revealed during start().
  ASSERT_TRUE(revealed.count() == 1 || revealed.wait(WAIT_MS));
  const auto label = [&] { return startup.window()->menuBar()->actions().at(0)->text(); };
  ASSERT_TRUE(QTest::qWaitFor([&] { return label() != PLAIN; }, WAIT_MS));
  // Either blink text will do, since the moment at which the wait looks is not tied to the blink's
  // phase.
  EXPECT_TRUE(label() == QStringLiteral("🔔 پیام جدید! (1)") ||
              label() == QStringLiteral("📬 پیام‌ها (1)"))
      << label().toStdString();
  EXPECT_TRUE(inbox_of(startup.window())->blink()->blinking());
  services::clear_inbox();
}

}  // namespace
}  // namespace vidorel::app
