#include "app/windows/history_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextLayout>
#include <algorithm>
#include <cstdlib>

#include "app/cards/links_card.h"
#include "app/cards/save_card.h"
#include "app/language/language_switch.h"
#include "app/main_window/main_window.h"
#include "app/main_window/window_placement.h"
#include "app/menus/main_menu.h"
#include "app/qt_text.h"
#include "app/windows/message_box.h"
#include "app_test_support.h"
#include "folders/history_store.h"
#include "i18n/translations.h"
#include "temp_dir.h"

namespace vidorel::app {
namespace {

// Translates at the moment of the call, so the result follows the language then in force.
QString tr_text(const char* key) { return qt(i18n::t(key)); }

// One box request copied by value, so a test can examine it after the box has been answered.
struct Box {
  QString title, text;
  bool question;
};

// The history window over a real main window, on a real history file.
class HistoryWindowTest : public ::testing::Test {
 protected:
  // The handler reads answer_ when a box appears, not when it is installed, so a test can change
  // the reply between two clicks.
  HistoryWindowTest()
      : answers_([this](const BoxRequest& box) {
          boxes_.push_back({box.title, box.text, box.question});
          return answer_;
        }) {
    // The application object has to exist before any widget. That is why main_ is a pointer filled
    // in here and not a member built in the initializer list. The language is set first because
    // most expected texts are Persian.
    test_support::test_application();
    set_language("fa");
    main_ = std::make_unique<MainWindow>();
  }
  ~HistoryWindowTest() override {
    // The window goes first, while the box handler is still installed. The language is then put
    // back, since some tests end in English and the setting outlives the fixture.
    main_.reset();
    set_language("fa");
  }

  // Three titles; the last recorded is the first row.
  void record_three() {
    // Later calls go in front, so after these three the order is Inception, Paper Harbor, Lantern,
    // at indexes 0, 1 and 2. The tests rely on those positions.
    ASSERT_TRUE(folders::save_to_history("فانوس", "Lantern", "tt9000001", std::string("2010")));
    ASSERT_TRUE(folders::save_to_history("بندر کاغذی", "Paper Harbor", "tt9000004", std::nullopt));
    ASSERT_TRUE(folders::save_to_history("", "Inception", "tt1375666", std::string("2010")));
    // An older file's entry without a Persian title.
    Json entries = folders::load_history();
    // Index 0 is Inception, the last one recorded. Removing the key differs from storing an empty
    // title, and the row must cope with its absence.
    entries[0].erase("title_fa");
    ASSERT_TRUE(folders::save_history(entries));
  }

  // The one history window on screen; a closed one waits only for its deletion.
  QDialog* history() {
    // Closing only schedules the deletion. Without this flush the closed window would still be
    // found as a child, and a check that it has gone would fail. A pointer obtained before the
    // window closed is invalid after this call.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto windows = main_->findChildren<QDialog*>(QStringLiteral("history_window"));
    EXPECT_LE(windows.size(), 1);
    return windows.isEmpty() ? nullptr : windows.front();
  }

  // Clears the boxes first, so later counts include a box raised by the opening itself but nothing
  // from an earlier step.
  void open() {
    boxes_.clear();
    show_history_window(main_.get());
  }

  // Searches the window now on screen and returns null when there is no window, or no widget with
  // that name and type. Results should not be kept across a click that may replace the window.
  template <typename T>
  T* part(const char* name) {
    auto* window = history();
    if (window == nullptr) return nullptr;
    return window->findChild<T*>(QString::fromLatin1(name));
  }

  QStringList rows() {
    QStringList texts;
    auto* list = part<QListWidget>("history_list");
    for (int i = 0; list != nullptr && i < list->count(); ++i)
      texts << without_direction_marks(list->item(i)->text());
    return texts;
  }

  // The rows as held, direction marks and all.
  QStringList shown_rows() {
    QStringList texts;
    auto* list = part<QListWidget>("history_list");
    for (int i = 0; list != nullptr && i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
  }

  // Rows count from 0 here, while the numbers shown in the list start at 1. The window must
  // already be open, as the result of part() is used unchecked.
  void select(int row) { part<QListWidget>("history_list")->setCurrentRow(row); }
  void click(const char* button) { QTest::mouseClick(part<QPushButton>(button), Qt::LeftButton); }

  // Members are built in this order and destroyed in reverse. boxes_ and answer_ stand before
  // answers_ because its handler uses both and must not outlive them.
  test_support::ScopedAppData app_;
  std::vector<Box> boxes_;
  // Questions are answered with no unless a test sets this to true.
  bool answer_ = false;
  ScopedBoxAnswers answers_;
  std::unique_ptr<MainWindow> main_;
};

TEST_F(HistoryWindowTest, FileMenuOpensTheRowsNewestFirstInAModalWindow) {
  record_three();
  QAction* entry = nullptr;
  for (auto* menu : main_->menuBar()->findChildren<QMenu*>())
    for (auto* action : menu->actions())
      if (action->text() == tr_text("history")) entry = action;
  ASSERT_NE(entry, nullptr);
  ASSERT_TRUE(entry->isEnabled());
  entry->trigger();

  auto* window = history();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_TRUE(window->isModal());
  EXPECT_EQ(window->size(), fitted_size(window, QSize(800, 600)));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("📜 تاریخچه فیلم‌ها"));
  EXPECT_EQ(part<QLabel>("history_header_label")->text(), window->windowTitle());
  const auto entries = folders::load_history();
  ASSERT_EQ(rows().size(), 3);
  EXPECT_TRUE(rows()[0].startsWith(QStringLiteral("1. نامشخص (Inception) [2010] - ")) &&
              rows()[0] == qt(folders::format_history_row(1, entries[0])))
      << rows()[0].toStdString();
  EXPECT_TRUE(rows()[1].startsWith(QStringLiteral("2. بندر کاغذی (Paper Harbor) - ")))
      << "no year, no brackets: " << rows()[1].toStdString();
  EXPECT_TRUE(rows()[2].startsWith(QStringLiteral("3. فانوس (Lantern) [2010] - ")));
  const std::pair<const char*, QString> buttons[] = {
      {"history_add_btn", QStringLiteral("✅ اضافه به لیست")},
      {"history_delete_btn", QStringLiteral("🗑 حذف")},
      {"history_clear_btn", QStringLiteral("🗑 پاک کردن همه")},
      {"history_close_btn", QStringLiteral("❌ بستن")}};
  for (const auto& [name, text] : buttons) {
    EXPECT_EQ(part<QPushButton>(name)->text(), text) << name;
    EXPECT_EQ(part<QPushButton>(name)->accessibleName(), text) << name;
  }

  // VIDOREL_SCREENSHOT_DIR keeps a picture of the window, to look at.
  if (const char* dir = std::getenv("VIDOREL_SCREENSHOT_DIR")) {
    select(1);
    QTest::qWait(200);
    window->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/history_window.png"));
  }
  click("history_close_btn");
  EXPECT_EQ(history(), nullptr);
}

QString reversed(QString text) {
  std::reverse(text.begin(), text.end());
  return text;
}

// Each title, year and date is a run of its own, so a row with no English
// title still draws its date in one piece at the row's left end.
TEST_F(HistoryWindowTest, RowsDrawTheirTitlesYearAndDateInOrder) {
  Json entries = Json::array();
  entries.push_back({{"title_fa", "فانوس"},
                     {"title_en", ""},
                     {"imdb_code", "tt9000001"},
                     {"year", "2010"},
                     {"date", "2026-01-05 14:30"}});
  entries.push_back({{"title_fa", "بندر کاغذی"},
                     {"title_en", "Paper Harbor"},
                     {"imdb_code", "tt9000004"},
                     {"date", "2026-01-04 09:05"}});
  entries.push_back({{"imdb_code", "tt1375666"}, {"year", 2010}, {"date", "2026-01-03 08:00"}});
  ASSERT_TRUE(folders::save_history(entries));
  const QString drawn[] = {
      QStringLiteral("2026-01-05 14:30 - ]2010[ ") + reversed(QStringLiteral("فانوس")) +
          QStringLiteral(" .1"),
      QStringLiteral("2026-01-04 09:05 - )Paper Harbor( ") + reversed(QStringLiteral("بندر کاغذی")) +
          QStringLiteral(" .2"),
      QStringLiteral("2026-01-03 08:00 - ]2010[ ") + reversed(QStringLiteral("نامشخص")) +
          QStringLiteral(" .3"),
  };
  open();
  ASSERT_NE(history(), nullptr);
  const QStringList shown = shown_rows();
  ASSERT_EQ(shown.size(), 3);
  const auto stored = folders::load_history();
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(without_direction_marks(shown[i]), qt(folders::format_history_row(i + 1, stored[i])))
        << "nothing but the marks added";
    EXPECT_TRUE(shown[i].contains(ltr_isolated(qt(stored[i]["date"].get<std::string>()))));
    QTextLayout layout;
    test_support::lay_out_line(layout, shown[i], Qt::RightToLeft);
    EXPECT_EQ(test_support::drawn_order(layout, shown[i], 0, shown[i].size()).toStdString(),
              drawn[i].toStdString());
  }
}

TEST_F(HistoryWindowTest, AnEmptyHistoryShowsOnlyTheBox) {
  // The first pass runs before anything was recorded, the second after clear_history(). Both must
  // lead to one box and no window.
  for (const bool file_exists : {false, true}) {
    if (file_exists) {
      ASSERT_TRUE(folders::clear_history());
    }
    open();
    EXPECT_EQ(history(), nullptr) << file_exists;
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].title, tr_text("history"));
    EXPECT_EQ(boxes_[0].text, QStringLiteral("هیچ فیلمی در تاریخچه ثبت نشده است."));
  }
}

// Re-queueing fills the first empty or blank row, or a new row when all hold text.
TEST_F(HistoryWindowTest, PuttingATitleBackFillsTheFirstEmptyRowOrAddsOne) {
  record_three();
  struct Case {
    QStringList rows_before;
    int filled;  // the row that takes the link
    int rows_after;
  };
  // In the second case the row of three spaces counts as blank, so index 1 takes the link and the
  // count stays 3. In the third both rows are full, so a new row at index 2 takes it and the count
  // goes from 2 to 3.
  const Case cases[] = {
      {{QStringLiteral("https://www.imdb.com/title/tt1/"), QString()}, 1, 2},
      {{QStringLiteral("https://www.imdb.com/title/tt1/"), QStringLiteral("   "), QString()}, 1, 3},
      {{QStringLiteral("https://www.imdb.com/title/tt1/"), QStringLiteral("https://www.imdb.com/title/tt2/")},
       2,
       3},
  };
  for (const auto& c : cases) {
    auto* links = main_->links_card();
    // The previous case leaves its own number of rows. After the reset, at most one of the two
    // loops has work to do, adding or removing rows until the count fits this case.
    links->clear_url_fields();
    while (links->row_count() < c.rows_before.size()) links->add_url_field();
    while (links->row_count() > c.rows_before.size()) links->remove_url_field();
    for (int i = 0; i < c.rows_before.size(); ++i) links->set_link(i, c.rows_before[i]);

    open();
    // Row 1 is Paper Harbor, whose id tt9000004 is the one expected in the link.
    select(1);
    click("history_add_btn");
    ASSERT_EQ(links->row_count(), c.rows_after);
    EXPECT_EQ(links->link(c.filled), QStringLiteral("https://www.imdb.com/title/tt9000004/"));
    for (int i = 0; i < c.filled; ++i) EXPECT_EQ(links->link(i), c.rows_before[i]);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].title, QStringLiteral("موفق"));
    EXPECT_EQ(boxes_[0].text, QStringLiteral("✅ فیلم به لیست اضافه شد!"));
    EXPECT_EQ(history(), nullptr) << "closes after queueing";
  }

  // In English the word "Movie" becomes the title.
  set_language("en");
  // The last case left all rows full. Emptying row 0 makes it the first free one, so the link is
  // expected there.
  main_->links_card()->set_link(0, QString());
  open();
  select(0);
  click("history_add_btn");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].title, QStringLiteral("Success"));
  EXPECT_EQ(boxes_[0].text, QStringLiteral("✅ Inception added to list!"));
  EXPECT_EQ(main_->links_card()->link(0), QStringLiteral("https://www.imdb.com/title/tt1375666/"));
}

TEST_F(HistoryWindowTest, WithoutASelectionOrAnIdNothingChanges) {
  record_three();
  // An entry without an id, as a hand-edited file may hold.
  Json entries = folders::load_history();
  // Index 2 is Lantern, the oldest entry, so it is also row 2 of the window.
  entries[2]["imdb_code"] = "";
  ASSERT_TRUE(folders::save_history(entries));
  // Read after the id was blanked, so the comparison at the end covers only what the clicks did.
  const std::string before = test_support::read_text(folders::HISTORY_FILE());
  main_->links_card()->set_link(0, QString());

  // Both buttons are tried on a newly opened window in which no row has been selected.
  for (const char* button : {"history_add_btn", "history_delete_btn"}) {
    open();
    click(button);
    ASSERT_EQ(boxes_.size(), 1u) << button;
    EXPECT_EQ(boxes_[0].title, QStringLiteral("هشدار"));
    EXPECT_EQ(boxes_[0].text, QStringLiteral("لطفاً یک فیلم را انتخاب کنید."));
    EXPECT_NE(history(), nullptr) << "stays open";
    // Closed before the next round opens another, since history() expects at most one window.
    history()->close();
  }
  open();
  select(2);
  click("history_add_btn");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].title, QStringLiteral("خطا"));
  EXPECT_EQ(boxes_[0].text, QStringLiteral("کد IMDb یافت نشد."));
  EXPECT_NE(history(), nullptr);
  EXPECT_TRUE(main_->links_card()->link(0).isEmpty());
  EXPECT_EQ(test_support::read_text(folders::HISTORY_FILE()), before);
}

TEST_F(HistoryWindowTest, DeletingAsksThenReopensAndTheLastOneLeavesTheEmptyBox) {
  record_three();
  open();
  select(1);
  // After a no the same window stays open with row 1 still selected, which is why the second click
  // below needs no new selection.
  answer_ = false;
  click("history_delete_btn");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(boxes_[0].question);
  EXPECT_EQ(boxes_[0].title, QStringLiteral("تأیید"));
  EXPECT_EQ(boxes_[0].text, QStringLiteral("آیا از حذف این فیلم از تاریخچه اطمینان دارید؟"));
  EXPECT_EQ(folders::load_history().size(), 3u) << "no keeps it";
  EXPECT_EQ(rows().size(), 3);

  answer_ = true;
  click("history_delete_btn");
  const Json left = folders::load_history();
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0]["imdb_code"], "tt1375666");
  EXPECT_EQ(left[1]["imdb_code"], "tt9000001");
  ASSERT_NE(history(), nullptr) << "opened again";
  ASSERT_EQ(rows().size(), 2);
  EXPECT_TRUE(rows()[1].startsWith(QStringLiteral("2. فانوس (Lantern)")));

  // Two entries are left, and each round deletes the top one: first Inception, then Lantern.
  // Clearing boxes_ per round leaves just the boxes of the last deletion, the question followed by
  // the notice of an empty history.
  for (int n = 0; n < 2; ++n) {
    boxes_.clear();
    select(0);
    click("history_delete_btn");
  }
  EXPECT_EQ(history(), nullptr);
  EXPECT_TRUE(folders::load_history().empty());
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[1].text, QStringLiteral("هیچ فیلمی در تاریخچه ثبت نشده است."));
}

TEST_F(HistoryWindowTest, ClearingAllAsksAndLeavesAnEmptyArray) {
  record_three();
  open();
  answer_ = false;
  click("history_clear_btn");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, QStringLiteral("آیا از پاک کردن کل تاریخچه اطمینان دارید؟"));
  EXPECT_EQ(folders::load_history().size(), 3u);
  ASSERT_NE(history(), nullptr);

  answer_ = true;
  // The window is still open from the refused attempt, so open() does not run again and the boxes
  // must be cleared by hand.
  boxes_.clear();
  click("history_clear_btn");
  // Clearing keeps the file and writes an empty array to it.
  EXPECT_EQ(test_support::read_text(folders::HISTORY_FILE()), "[]");
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[1].title, QStringLiteral("موفق"));
  EXPECT_EQ(boxes_[1].text, QStringLiteral("✅ تاریخچه پاک شد."));
  EXPECT_EQ(history(), nullptr);
}

TEST_F(HistoryWindowTest, ALanguageSwitchRelabelsTheOpenWindow) {
  record_three();
  open();
  const QStringList persian_rows = rows();
  struct Expected {
    std::string language;
    QString header, add, remove, clear, close;
  };
  // English comes first because the window was opened in Persian, so both steps are real changes.
  // The second also shows that switching back works.
  const Expected languages[] = {
      {"en", QStringLiteral("📜 Movie History"), QStringLiteral("✅ Add to List"),
       QStringLiteral("🗑 Delete"), QStringLiteral("🗑 Clear All"), QStringLiteral("❌ Close")},
      {"fa", QStringLiteral("📜 تاریخچه فیلم‌ها"), QStringLiteral("✅ اضافه به لیست"),
       QStringLiteral("🗑 حذف"), QStringLiteral("🗑 پاک کردن همه"),
       QStringLiteral("❌ بستن")},
  };
  for (const auto& l : languages) {
    set_language(l.language);
    ASSERT_NE(history(), nullptr);
    EXPECT_EQ(part<QLabel>("history_header_label")->text(), l.header);
    EXPECT_EQ(part<QPushButton>("history_add_btn")->text(), l.add);
    EXPECT_EQ(part<QPushButton>("history_delete_btn")->text(), l.remove);
    EXPECT_EQ(part<QPushButton>("history_clear_btn")->text(), l.clear);
    EXPECT_EQ(part<QPushButton>("history_close_btn")->text(), l.close);
    EXPECT_EQ(part<QPushButton>("history_close_btn")->accessibleName(), l.close);
    EXPECT_EQ(rows(), persian_rows) << "the rows are not translated";
  }
  // The boxes the window shows afterwards speak the language in force.
  set_language("en");
  // Only the wording of the question matters here, so the history is left alone.
  answer_ = false;
  click("history_clear_btn");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].title, QStringLiteral("Confirm"));
  EXPECT_EQ(boxes_[0].text, QStringLiteral("Are you sure you want to clear all history?"));
}

// The link rows are the run's input: while a run is under way nothing is queued.
TEST_F(HistoryWindowTest, NothingIsQueuedWhileARunIsUnderWay) {
  record_three();
  test_support::TempDir library;
  main_->save_card()->set_save_path(QString::fromStdString(library.path().string()));
  auto* links = main_->links_card();
  links->set_link(0, QString());  // the run stops at the empty row with an error box
  bool tried = false;
  int rows_during = 0;
  QString link_during;
  bool open_during = false;
  // While this object lives, its handler takes the boxes in place of the fixture's. It uses the
  // run's own error box as the moment to act, because the run is still in progress until that box
  // has been answered.
  ScopedBoxAnswers during_run([&](const BoxRequest& box) {
    boxes_.push_back({box.title, box.text, box.question});
    // The click below may raise a box of its own, which comes back into this handler. The flag
    // lets such a box pass with a plain no instead of starting the attempt again.
    if (tried || !main_->run_in_progress()) return false;
    tried = true;
    show_history_window(main_.get());
    select(0);
    click("history_add_btn");
    // The state is captured here and checked after the run, because by then it would no longer
    // show what held during it.
    rows_during = links->row_count();
    link_during = links->link(0);
    open_during = history() != nullptr;
    if (auto* window = history()) window->close();
    return false;
  });
  QSignalSpy finished(main_.get(), &MainWindow::run_finished);
  main_->save_movies();
  // wait() only notices a signal emitted after it has started, so this relies on save_movies()
  // returning before the run finishes.
  ASSERT_TRUE(finished.wait(60000));
  // Proves that the attempt took place during the run. Otherwise an empty link row would say
  // nothing.
  ASSERT_TRUE(tried);
  EXPECT_EQ(rows_during, 1);
  EXPECT_TRUE(link_during.isEmpty());
  EXPECT_TRUE(open_during) << "refused, the window stays";
  EXPECT_TRUE(links->link(0).isEmpty());
}

}  // namespace
}  // namespace vidorel::app
