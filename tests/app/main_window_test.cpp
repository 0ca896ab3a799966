/*
 * Checks the main window through its real child widgets: they are found by object name, clicked or
 * typed into, and the result is read from the cards' getters and the log. The fixture gives each
 * test a new window and its own application data. The clipboard is shared by the whole process, so
 * tests set or clear it before they depend on it. Window centring and the progress animation are
 * tested apart from the window, the first as plain arithmetic and the second on bars of its own,
 * with timers that need a running event loop.
 */
#include "app/main_window/main_window.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include "app/cards/custom_poster_card.h"
#include "app/cards/direct_download_card.h"
#include "app/cards/entry_menu.h"
#include "app/cards/links_card.h"
#include "app/cards/log_card.h"
#include "app/cards/option_cards.h"
#include "app/cards/progress_animation.h"
#include "app/cards/progress_bar.h"
#include "app/cards/save_card.h"
#include "app/main_window/window_placement.h"
#include "app/qt_text.h"
#include "app/windows/message_box.h"
#include "app_test_support.h"
#include "folders/folder_naming.h"
#include "imaging_fixtures.h"
#include "temp_dir.h"

namespace vidorel::app {
namespace {

class MainWindowTest : public ::testing::Test {
 protected:
  // Splitting an empty log still gives one empty line, so a size of 1 does not prove that a
  // message was written; the tests that expect one line also check its text.
  QStringList log_lines() const { return window_.log_card()->text().split(u'\n'); }
  // Looks up a child by type and object name and records a failure that names the missing one. The
  // test goes on after that failure, and the null pointer is returned to the caller.
  template <typename Widget>
  Widget* find(const char* name) const {
    auto* widget = window_.findChild<Widget*>(QString::fromUtf8(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  // Hands an enter event straight to the widget, so the real pointer need not move. sendEvent is
  // synchronous: whatever the widget does in answer is finished when this returns.
  void hover(QWidget* widget) {
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(widget, &enter);
  }

  // Built in this order: the window needs a running application, and it must find the test's data
  // folder in place when it reads its settings.
  QApplication& application_ = test_support::test_application();
  test_support::ScopedAppData app_data_;
  MainWindow window_;
};

TEST_F(MainWindowTest, StartsWithTheDefaults) {
  EXPECT_EQ(window_.windowTitle(), QStringLiteral("Vidorel 🎬"));
  // The drawn sizes, never more than the screen's free area less the frame.
  EXPECT_EQ(window_.minimumSize(), fitted_size(&window_, QSize(900, 650)));
  EXPECT_EQ(window_.size(), fitted_size(&window_, QSize(1020, 750)));
  EXPECT_LE(window_.width(), available_area(&window_).width());
  EXPECT_EQ(window_.layoutDirection(), Qt::RightToLeft);
  // An ASSERT, since the next check takes the front line of the list.
  ASSERT_EQ(log_lines().size(), 1);
  // The time stands between U+2066 and U+2069, so its digits keep their order in a right-to-left
  // line. The pattern is anchored at both ends, which rules out extra text around the greeting.
  EXPECT_TRUE(
      QRegularExpression(
          QStringLiteral("^\\[\\x{2066}\\d\\d:\\d\\d:\\d\\d\\x{2069}\\] 🎬 Vidorel آماده استفاده است!$"))
          .match(log_lines().front())
          .hasMatch())
      << log_lines().front().toStdString();
  EXPECT_EQ(window_.links_card()->row_count(), 1);
  EXPECT_EQ(window_.save_card()->save_path(), QDir::homePath() + QStringLiteral("/Downloads"));
  // The starting label carries a pin sign that the label of a chosen folder does not have.
  EXPECT_EQ(window_.save_card()->folder_path_label_text(),
            QStringLiteral("📍 مسیر ذخیره: ") + ltr_isolated(QDir::homePath() + QStringLiteral("/Downloads")));
  EXPECT_FALSE(find<QLineEdit>("entry_custom_title")->isEnabled());
  EXPECT_EQ(window_.findChild<QWidget*>(QStringLiteral("side_panel"))->width(), 340);
}

TEST(WindowPlacementTest, CentresWithoutGoingOffScreen) {
  struct Case {
    QSize screen, window;
    QPoint origin;
  } cases[] = {{{1920, 1080}, {1020, 750}, {450, 165}},
               {{1021, 751}, {1020, 750}, {0, 0}},
               {{800, 600}, {1020, 750}, {0, 0}},
               {{1400, 1000}, {680, 800}, {360, 100}}};
  // The origin is half the free space, rounded down and not below zero. For 1920x1080 and 1020x750
  // that is 900 / 2 = 450 and 330 / 2 = 165; one spare pixel gives 0, and a window larger than an
  // 800x600 screen also starts at 0, so its top left corner stays reachable.
  for (const auto& c : cases) EXPECT_EQ(centred_origin(c.screen, c.window), c.origin) << c.screen.width();
}

TEST_F(MainWindowTest, LinkRowsComeAndGoAsTheButtonsSay) {
  auto* card = window_.links_card();
  auto* add = card->findChild<QPushButton*>(QStringLiteral("add_url_button"));
  auto* remove = card->findChild<QPushButton*>(QStringLiteral("remove_url_button"));
  auto* clear = card->findChild<QPushButton*>(QStringLiteral("clear_urls_button"));

  // Pressed with a single row left, which must be kept.
  QTest::mouseClick(remove, Qt::LeftButton);
  EXPECT_EQ(card->row_count(), 1) << "the last row stays";
  EXPECT_EQ(log_lines().size(), 1) << "removing logs nothing";

  QTest::mouseClick(add, Qt::LeftButton);
  QTest::mouseClick(add, Qt::LeftButton);
  ASSERT_EQ(card->row_count(), 3);
  card->set_link(2, QStringLiteral("https://www.imdb.com/title/tt9000001/"));
  // A QPointer, because the test must see later that the removed entry is really destroyed and not
  // just hidden.
  QPointer<QLineEdit> third = find<QLineEdit>("url_entry_3");
  EXPECT_EQ(third->text(), QStringLiteral("https://www.imdb.com/title/tt9000001/"));
  QTest::mouseClick(remove, Qt::LeftButton);
  EXPECT_EQ(card->row_count(), 2) << "the third row goes even though only it holds a link";
  EXPECT_EQ(card->links(), (std::vector<std::string>{"", ""}));
  // Delivers pending deferred deletions by hand, since no event loop has run in this test to do
  // it. Without this call the check on the pointer would come too early.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(third.isNull());

  card->set_link(0, QStringLiteral("a"));
  card->set_link(1, QStringLiteral("b"));
  QTest::mouseClick(clear, Qt::LeftButton);
  EXPECT_EQ(card->links(), (std::vector<std::string>{"", ""})) << "the rows stay, emptied";
  EXPECT_TRUE(log_lines().back().endsWith(QStringLiteral("] تمام لینک‌ها پاک شدند")));
}

TEST_F(MainWindowTest, KeysBuildAddARowAndCloseDialogs) {
  window_.show();
  window_.activateWindow();
  // Shortcuts reach a window only while it is active, so the keys must wait for the activation.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  // Without a name, findChild takes the first line edit in the card. The keys are sent to it,
  // which shows that the shortcuts work while the user is typing a link.
  QWidget* focus = window_.links_card()->findChild<QLineEdit*>();
  ASSERT_NE(focus, nullptr);
  focus->setFocus();

  const int rows = window_.links_card()->row_count();
  QTest::keyClick(focus, Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(window_.links_card()->row_count(), rows + 1);

  // Counts presses of the build button, whichever way they came about.
  QSignalSpy build(window_.save_movies_btn(), &QPushButton::clicked);
  {
    // The rows hold no link, so the run is refused with a box; the callback answers it, and the
    // test does not stop at a real one.
    ScopedBoxAnswers answers([](const BoxRequest&) { return true; });
    // Qt reports the keypad's Enter as Key_Enter with a keypad modifier and the main one as
    // Key_Return. They are different key sequences, so both are tried.
    QTest::keyClick(focus, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(build.count(), 1) << "Ctrl+Enter on the keypad presses the build button";
    // The refused run gives the button back; only then does a key press it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_.save_movies_btn()->isEnabled(); }, 10000));
    QTest::keyClick(focus, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(build.count(), 2) << "Ctrl+Enter presses the build button";
  }

  // Declared inside the test, so it is destroyed before window_, its parent, which then no longer
  // owns it and does not delete it again.
  QDialog dialog(&window_);
  dialog.show();
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  QTest::keyClick(&dialog, Qt::Key_Escape);
  EXPECT_FALSE(dialog.isVisible());
}

TEST_F(MainWindowTest, PointerEntryPastesIntoAnEmptyRowOnly) {
  auto* entry = find<QLineEdit>("url_entry_1");
  QGuiApplication::clipboard()->setText(QStringLiteral("  tt9000004 "));
  hover(entry);
  // The spaces stay as they were: this paste does not trim, while the direct link's paste button
  // does.
  EXPECT_EQ(entry->text(), QStringLiteral("  tt9000004 ")) << "inserted unchanged";
  hover(entry);
  EXPECT_EQ(entry->text(), QStringLiteral("  tt9000004 ")) << "a filled row takes nothing more";

  window_.links_card()->add_url_field();
  auto* second = find<QLineEdit>("url_entry_2");
  // With an empty clipboard even an empty row stays empty.
  QGuiApplication::clipboard()->clear();
  hover(second);
  EXPECT_TRUE(second->text().isEmpty());
}

TEST_F(MainWindowTest, CopyAndPasteOfTheEntryMenu) {
  auto* entry = find<QLineEdit>("url_entry_1");
  entry->setText(QStringLiteral("tt9000001 tt9000004"));
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  // A selection of length zero, so the clipboard must keep its marker text.
  entry->setSelection(0, 0);
  copy_selection(entry);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"))
      << "nothing selected, nothing copied";
  // The first code takes places 0 to 8 and the space place 9, so start 10 with length 9 selects
  // the second code.
  entry->setSelection(10, 9);
  copy_selection(entry);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("tt9000004"));
  // Moving the cursor also drops the selection, so the paste inserts at the front instead of
  // replacing the selected code. No space is added between the two codes.
  entry->setCursorPosition(0);
  paste_at_cursor(entry);
  EXPECT_EQ(entry->text(), QStringLiteral("tt9000004tt9000001 tt9000004"));
  EXPECT_EQ(entry->contextMenuPolicy(), Qt::CustomContextMenu);
  EXPECT_EQ(find<QLineEdit>("entry_save_path")->contextMenuPolicy(), Qt::CustomContextMenu);
  EXPECT_EQ(find<QLineEdit>("entry_custom_url")->contextMenuPolicy(), Qt::CustomContextMenu);
  // The title field is the exception: it has no context menu, while the link, folder and direct
  // link entries have the custom one.
  EXPECT_EQ(find<QLineEdit>("entry_custom_title")->contextMenuPolicy(), Qt::NoContextMenu);
}

TEST_F(MainWindowTest, TheModeRadiosSetTheCurrentMode) {
  // The window starts in the mode where dub() is false, so the second click must bring back the
  // starting state.
  EXPECT_FALSE(window_.mode_card()->dub());
  find<QRadioButton>("dub_button")->click();
  EXPECT_TRUE(window_.mode_card()->dub());
  find<QRadioButton>("sub_button")->click();
  EXPECT_FALSE(window_.mode_card()->dub());
}

TEST_F(MainWindowTest, ClearLogLeavesOneLine) {
  window_.log_message(QStringLiteral("x"));
  QTest::mouseClick(window_.log_card()->findChild<QPushButton*>(QStringLiteral("clear_log_button")),
                    Qt::LeftButton);
  // The clearing itself is logged after the log is emptied, so one line remains and the greeting
  // and the "x" are gone.
  ASSERT_EQ(log_lines().size(), 1);
  EXPECT_TRUE(log_lines().front().endsWith(QStringLiteral("] لاگ پاک شد")));
}

// A link in the log stays on one line however narrow the log, and a copy of
// it is the bare link, without the joiners that hold it together.
TEST_F(MainWindowTest, LogKeepsALinkOnOneLineAndCopiesItBare) {
  const QString link = QStringLiteral("https://www.imdb.com/title/tt9000001/reference/");
  window_.log_message(QStringLiteral("لینک فیلم ") + link +
                      QStringLiteral(" با موفقیت ذخیره شد و پوشه آن ساخته شد"));
  auto* log = window_.log_card()->findChild<QPlainTextEdit*>(QStringLiteral("text_log"));
  ASSERT_NE(log, nullptr);
  // Sized before and after show(), since showing lays out the window and can give the log another
  // size. Events are then processed so the lines are wrapped at the final width.
  log->resize(460, 300);
  window_.show();
  log->resize(460, 300);
  QApplication::processEvents();

  const QTextBlock block = log->document()->lastBlock();
  const QString text = block.text();
  // The shown text holds joiners inside the link, so searching for the plain link would fail. The
  // first "h" and the last "/" mark its ends instead; the time and the Persian words around it
  // contain neither.
  const qsizetype start = text.indexOf(u'h');
  const qsizetype end = text.lastIndexOf(u'/') + 1;
  ASSERT_GE(start, 0);
  QTextLayout* layout = block.layout();
  // If nothing wrapped, the loop below would have no break to look at and the test would pass
  // without proving anything.
  ASSERT_GT(layout->lineCount(), 1) << "the line should wrap at this width";
  // Starts at 1 because the first line begins the block and is no break. A break exactly before or
  // after the link is allowed; one strictly inside it is not.
  for (int i = 1; i < layout->lineCount(); ++i) {
    const int break_at = layout->lineAt(i).textStart();
    EXPECT_FALSE(break_at > start && break_at < end)
        << "the link breaks at " << break_at << " in " << text.mid(start, end - start).toStdString();
  }

  log->selectAll();
  log->copy();
  const QString copied = QGuiApplication::clipboard()->text();
  EXPECT_TRUE(copied.contains(link)) << copied.toStdString();
  // U+2060 is the invisible word joiner; one left in a pasted address would make it a different
  // address.
  EXPECT_FALSE(copied.contains(QChar(0x2060)));
}

TEST_F(MainWindowTest, SavePathChooserCancelAndPick) {
  auto* card = window_.save_card();
  const QString text = card->save_path(), label = card->folder_path_label_text();
  // An empty string is what Qt's folder chooser returns when cancelled, so neither the input nor
  // the label may change.
  card->apply_chosen_folder(QString());
  EXPECT_EQ(card->save_path(), text);
  EXPECT_EQ(card->folder_path_label_text(), label);
  card->apply_chosen_folder(QStringLiteral("/tmp/فیلم"));
  EXPECT_EQ(card->save_path(), QStringLiteral("/tmp/فیلم"));
  // On screen the path is one left-to-right run inside the Persian label; the input keeps it plain.
  const QString shown =
      QStringLiteral("مسیر ذخیره: ") + QChar(0x2066) + QStringLiteral("/tmp/فیلم") + QChar(0x2069);
  EXPECT_EQ(card->folder_path_label_text(), shown);
  EXPECT_EQ(find<QLabel>("folder_path_label")->text(), shown);
  EXPECT_EQ(find<QLineEdit>("entry_save_path")->text(), QStringLiteral("/tmp/فیلم"));
  EXPECT_TRUE(find<QLabel>("folder_path_label")->toolTip().isEmpty()) << "a short path needs no tip";
  // The label follows a chosen folder, not the typed text, so it keeps the old path while the
  // input changes.
  QTest::keyClicks(find<QLineEdit>("entry_save_path"), QStringLiteral("/elsewhere"));
  EXPECT_EQ(card->folder_path_label_text(), shown) << "typing leaves the label";

  // A long path: its start and its folder shown, the middle left out, the whole in the tooltip.
  const QString long_path =
      QStringLiteral("/home/user/") + QString(120, QLatin1Char('x')) + QStringLiteral("/باغ زمستان (2010)");
  // 11 characters before the run of 120 and 18 after it make a path of 149, long enough to be
  // shortened.
  card->apply_chosen_folder(long_path);
  EXPECT_EQ(card->save_path(), long_path) << "the input keeps the whole path";
  const QString long_label = find<QLabel>("folder_path_label")->text();
  // This expectation uses the program's own shortening function, so it proves just that the label
  // went through it. The two checks after it test the shortened text itself: both ends are present
  // and the length is within the limit.
  EXPECT_EQ(long_label, QStringLiteral("مسیر ذخیره: ") +
                            ltr_isolated(shortened_in_middle(long_path, LONGEST_SHOWN_PATH)));
  EXPECT_TRUE(long_label.contains(QStringLiteral("/home/user/")) &&
              long_label.contains(QStringLiteral("/باغ زمستان (2010)")))
      << long_label.toStdString();
  // The direction marks are taken out before counting, because they take no room on screen and are
  // not part of the limit.
  EXPECT_LE(without_direction_marks(long_label).size(),
            QStringLiteral("مسیر ذخیره: ").size() + LONGEST_SHOWN_PATH);
  EXPECT_EQ(find<QLabel>("folder_path_label")->toolTip(), long_path);
}

TEST_F(MainWindowTest, DirectLinkPasteIsTrimmedAndClearEmpties) {
  auto* card = window_.download_card();
  // Space, tab and line break around the address, as a copy from a web page may bring them.
  QGuiApplication::clipboard()->setText(QStringLiteral(" \thttps://example.test/file.mkv \n"));
  QTest::mouseClick(card->findChild<QPushButton*>(QStringLiteral("paste_url_button")), Qt::LeftButton);
  EXPECT_EQ(card->direct_link(), QStringLiteral("https://example.test/file.mkv"));
  EXPECT_TRUE(log_lines().back().endsWith(
      QStringLiteral("لینک از کلیپ‌بورد چسبانده شد ✅")));
  QTest::mouseClick(card->findChild<QPushButton*>(QStringLiteral("clear_url_button")), Qt::LeftButton);
  EXPECT_TRUE(card->direct_link().isEmpty());
  EXPECT_TRUE(log_lines().back().endsWith(QStringLiteral("فیلد لینک پاک شد")));

  QGuiApplication::clipboard()->clear();
  const int lines = log_lines().size();
  // Called directly instead of through the button; the log must not grow, so no success message
  // appears for a paste that had nothing to insert.
  card->on_paste_custom_url();
  EXPECT_EQ(log_lines().size(), lines) << "an empty clipboard shows nothing";
}

TEST_F(MainWindowTest, CustomNameOptionTogglesItsField) {
  auto* card = window_.poster_card();
  auto* option = find<QCheckBox>("var_use_custom_name");
  auto* field = find<QLineEdit>("entry_custom_title");
  option->click();
  EXPECT_TRUE(card->use_custom_name());
  EXPECT_TRUE(field->isEnabled());
  QTest::keyClicks(field, QStringLiteral("My Films"));
  EXPECT_EQ(card->custom_title(), QStringLiteral("My Films"));
  // Switching the option off empties the field as well as disabling it. Switching it on again does
  // not bring the old title back, so a stale name cannot slip into a later run.
  option->click();
  EXPECT_FALSE(card->use_custom_name());
  EXPECT_FALSE(field->isEnabled());
  EXPECT_TRUE(card->custom_title().isEmpty());
  option->click();
  EXPECT_TRUE(field->isEnabled());
  EXPECT_TRUE(card->custom_title().isEmpty());
}

TEST_F(MainWindowTest, CustomPosterChosenThenCleared) {
  auto* card = window_.poster_card();
  test_support::TempDir pictures;
  // A real 40 by 60 picture is written, because the card decodes the file before it accepts it.
  // The path goes through UTF-8 so the Persian file name survives on systems with another narrow
  // encoding.
  QImage(test_support::synthetic_poster(40, 60, 1))
      .save(QString::fromStdString(common::path_utf8(pictures / "پوستر.png")));
  card->choose_custom_poster(QString::fromStdString(common::path_utf8(pictures / "پوستر.png")));
  ASSERT_TRUE(card->custom_poster_path());
  EXPECT_EQ(card->poster_label_text(), QStringLiteral("📁 ") + ltr_isolated(QStringLiteral("پوستر.png")));
  EXPECT_EQ(find<QLabel>("custom_poster_label")->property("role").toString(), QStringLiteral("chosen"));
  EXPECT_EQ(card->status_icon_text(), QStringLiteral("✅"));
  EXPECT_EQ(find<QLabel>("status_icon")->property("role").toString(), QStringLiteral("chosen"));
  EXPECT_TRUE(log_lines().back().endsWith(QStringLiteral("🎨 پوستر کاستوم انتخاب شد: ") +
                                          ltr_isolated(QStringLiteral("پوستر.png"))));

  // Clearing must undo the path, the label, the icon and both role properties; a forgotten one
  // would leave the card looking as if a poster were still chosen.
  card->clear_custom_poster();
  EXPECT_FALSE(card->custom_poster_path());
  EXPECT_EQ(card->poster_label_text(), QStringLiteral("هیچ پوستری انتخاب نشده"));
  EXPECT_EQ(find<QLabel>("custom_poster_label")->property("role").toString(), QStringLiteral("muted"));
  EXPECT_EQ(card->status_icon_text(), QStringLiteral("📄"));
  EXPECT_EQ(find<QLabel>("status_icon")->property("role").toString(), QStringLiteral("status_icon"));
  EXPECT_TRUE(log_lines().back().endsWith(QStringLiteral("🗑 پوستر کاستوم پاک شد")));
}

// A file that does not decode completely is not chosen; a box says why.
TEST_F(MainWindowTest, CustomPosterThatCannotServeIsNotChosen) {
  QStringList messages;
  // Joins title and text into one string, so the checks below cover both at once. The expectation
  // inside runs for each box shown.
  ScopedBoxAnswers answers([&](const BoxRequest& box) {
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    messages.push_back(box.title + QStringLiteral(": ") + box.text);
    return false;
  });
  test_support::TempDir pictures;
  // SVG markup under a .png name: the refusal must come from the content and not from the file's
  // ending, and the message must name the real format.
  test_support::write_text(pictures / "drawing.png",
                           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"9\" height=\"9\"/>");
  auto* card = window_.poster_card();
  const QStringList lines_before = log_lines();
  // The second name was never written to the folder, so a missing file is refused by the same
  // route as one of the wrong kind.
  for (const char* name : {"drawing.png", "absent.jpg"}) {
    card->choose_custom_poster(QString::fromStdString(common::path_utf8(pictures / name)));
    EXPECT_FALSE(card->custom_poster_path()) << name;
  }
  ASSERT_EQ(messages.size(), 2);
  EXPECT_TRUE(messages[0].startsWith(QStringLiteral("خطا: این پوستر قابل استفاده نیست: ") +
                                     ltr_isolated(QStringLiteral("drawing.png")) + QStringLiteral("\n")));
  EXPECT_TRUE(messages[0].contains(QStringLiteral("SVG"))) << messages[0].toStdString();
  EXPECT_EQ(card->poster_label_text(), QStringLiteral("هیچ پوستری انتخاب نشده"));
  // The whole log is compared, so a refused poster leaves no line there, not even an error.
  EXPECT_EQ(log_lines(), lines_before);
}

TEST(ProgressAnimationTest, TwelveEasedStepsEndingOnTheEndValue) {
  struct Case {
    double duration;
    int delay;
  } cases[] = {{0.25, 20}, {0.6, 50}, {0.1, 20}, {1.2, 100}};
  // The delay is the duration over twelve steps in whole milliseconds, but at least 20. So 0.6 s
  // gives 50, 0.25 s gives 20.8 cut to 20, and 0.1 s would give 8 and is raised to 20.
  for (const auto& c : cases) EXPECT_EQ(animation_delay_ms(c.duration), c.delay) << c.duration;

  const auto values = animation_values(0, 10);
  ASSERT_EQ(values.size(), 12u);
  // The easing is t * t * (3 - 2t) with t = step / 12. The first step gives 1/144 * (3 - 2/12),
  // about 0.0197, so the value is about 0.197 of 10; the sixth has t = 0.5 and gives exactly half.
  EXPECT_NEAR(values[0], 10 * (1.0 / 144) * (3 - 2.0 / 12), 1e-9);
  EXPECT_NEAR(values[5], 5.0, 1e-9) << "half way at the sixth step";
  for (size_t i = 1; i < values.size(); ++i) EXPECT_GT(values[i], values[i - 1]);
  // Compared exactly and not within a tolerance: the last step must land on the end value, or a
  // finished bar could stay a hair below full. The falling run from 8 to 2 keeps the same rule.
  EXPECT_EQ(values.back(), 10.0);
  EXPECT_EQ(animation_values(8, 2).back(), 2.0);
}

TEST(ProgressAnimationTest, TheBarMovesStepByStepToFullGreen) {
  // The bar is a widget, and this test has no fixture to create the application for it.
  test_support::test_application();
  ProgressBar bar;
  bar.configure(10, 0);
  std::vector<double> seen;
  animate_progress_bar(&bar, 0, 10, 0.6);
  seen.push_back(bar.get());
  EXPECT_NEAR(bar.get(), animation_values(0, 10)[0], 1e-9) << "the first step runs inside the call";
  EXPECT_FALSE(bar.complete());
  // Keeps the event loop running until the timers have done the remaining steps. They need about
  // 0.6 s, and the limit of 10 s leaves room for a slow machine.
  QTRY_VERIFY_WITH_TIMEOUT(bar.get() == 10.0, 10000);
  EXPECT_DOUBLE_EQ(bar.percent(), 100.0);
  EXPECT_TRUE(bar.complete());

  ProgressBar instant;
  instant.configure(10, 0);
  // A duration of zero sets the end value within the call, with no timer left to wait for.
  animate_progress_bar(&instant, 0, 10, 0);
  EXPECT_EQ(instant.get(), 10.0);

  // A newer animation stops the older one.
  ProgressBar twice;
  twice.configure(10, 0);
  animate_progress_bar(&twice, 0, 10, 0.6);
  animate_progress_bar(&twice, 0, 3, 0);
  // Longer than the 0.6 s the first animation would have needed, so if it were still alive it
  // would have moved the bar past 3 by now.
  QTest::qWait(700);
  EXPECT_EQ(twice.get(), 3.0);
}

}  // namespace
}  // namespace vidorel::app
