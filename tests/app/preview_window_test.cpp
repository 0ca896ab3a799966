#include "app/windows/preview_window.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QToolTip>
#include <algorithm>

#include "app/cards/custom_poster_card.h"
#include "app/cards/links_card.h"
#include "app/cards/save_card.h"
#include "app/main_window/main_window.h"
#include "app/qt_text.h"
#include "app/windows/message_box.h"
#include "app_test_support.h"
#include "folders/folder_naming.h"
#include "imaging/poster_store.h"
#include "imaging_fixtures.h"
#include "standin_fixture.h"
#include "temp_dir.h"

namespace vidorel::app {
namespace {

namespace fs = std::filesystem;

// The preview button against the in-process stand-in: the plan in its window,
// nothing made, and the build after it as if there had been no preview.
// The tooltip the preview shows over a line, if any.
QString tip_on(QPlainTextEdit* text, const QTextBlock& block) {
  // cursorRect answers in viewport coordinates for the start of the block, so the point lies at
  // the height of the block's first line, halfway across the viewport. That is why the event is
  // sent to the viewport and not to the text edit around it.
  const QPoint at(text->viewport()->width() / 2, text->cursorRect(QTextCursor(block)).center().y());
  QHelpEvent help(QEvent::ToolTip, at, text->viewport()->mapToGlobal(at));
  QCoreApplication::sendEvent(text->viewport(), &help);
  // isVisible answers for the whole application, not for this text edit, so a tip still up from
  // another line would count too. An empty string means that no tip is up.
  return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// The plan as shown, with the whole of each shortened path from its tooltip.
QString whole_plan(QPlainTextEdit* text) {
  // A shortened line adds two lines to the result, the text as shown and then the tip. A search
  // for a full path therefore succeeds even when the window shows it with an ellipsis. The tips
  // come from live events, so the window must still be open.
  QString plan;
  for (QTextBlock block = text->document()->begin(); block.isValid(); block = block.next()) {
    plan += without_direction_marks(block.text()) + u'\n';
    if (block.text().contains(QChar(0x2026))) plan += tip_on(text, block) + u'\n';
  }
  return plan;
}

// Members are built from the top down and destroyed from the bottom up. The QApplication comes
// first because widgets need it, and messages_ stands before answers_ because the callback writes
// into it for as long as it is installed.
class PreviewWindowTest : public ::testing::Test {
 protected:
  PreviewWindowTest() {
    imaging::set_poster_retry_sleeper_for_testing([](std::chrono::milliseconds) {});
  }

  // The spy exists before the click, so a run that ends early is not missed. The button is checked
  // straight after the click, before the event loop turns again to deliver the end of the run. A
  // failed ASSERT leaves only this helper; the calling test goes on.
  void press_and_wait(MainWindow& window, QPushButton* button) {
    QSignalSpy finished(&window, &MainWindow::run_finished);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(window.preview_btn()->isEnabled()) << "one run at a time";
    ASSERT_TRUE(finished.wait(120000));
    EXPECT_TRUE(window.preview_btn()->isEnabled());
  }

  // Counts the top level only: one film folder with several files in it gives 1.
  int entries() const {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(library_.path())) ++count;
    return count;
  }

  QApplication& application_ = test_support::test_application();
  test_support::ScopedAppData app_data_;
  test_support::StandinFixture standin_{{.catalogue = fs::path(VIDOREL_SOURCE_DIR) / "resources" / "demo"}};
  test_support::TempDir library_;
  test_support::TempDir pictures_;
  QStringList messages_;
  // Records each message box as "title: text" and answers false, so no box waits for a person. A
  // test that expects a quiet run checks that messages_ is empty.
  ScopedBoxAnswers answers_{[this](const BoxRequest& box) {
    messages_.push_back(box.title + QStringLiteral(": ") + box.text);
    return false;
  }};
};

TEST_F(PreviewWindowTest, ThePreviewShowsThePlanAndLeavesTheRunStateAlone) {
  MainWindow window;
  window.show();
  window.save_card()->set_save_path(QString::fromStdString(library_.path().string()));
  window.links_card()->set_link(0, QStringLiteral("https://www.imdb.com/title/tt9000004/"));
  test_support::write_text(pictures_ / "poster.jpg",
                           test_support::jpeg_bytes(test_support::synthetic_poster(60, 90, 2)));
  window.poster_card()->choose_custom_poster(QString::fromStdString((pictures_ / "poster.jpg").string()));
  // Kept for the comparison after the preview: a run that used up the custom poster would leave
  // another value or none.
  const auto poster = window.poster_card()->custom_poster_path();
  ASSERT_TRUE(poster);

  press_and_wait(window, window.preview_btn());
  // The streamed front() is evaluated only when the assertion fails, which is when the list has an
  // entry.
  ASSERT_TRUE(messages_.isEmpty()) << messages_.front().toStdString();
  EXPECT_EQ(entries(), 0) << "a preview makes nothing";
  EXPECT_TRUE(window.batch_state().processed_imdb_ids.empty());
  EXPECT_FALSE(window.batch_state().last_movie_folder);
  EXPECT_EQ(window.poster_card()->custom_poster_path(), poster) << "the custom poster waits for the build";

  QDialog* preview = window.preview_window();
  ASSERT_NE(preview, nullptr);
  EXPECT_TRUE(preview->isVisible());
  auto* text = preview->findChild<QPlainTextEdit*>(QStringLiteral("preview_text"));
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->isReadOnly());
  EXPECT_TRUE(
      text->toPlainText().contains(LEFT_TO_RIGHT_ISOLATE + QString::fromStdString(library_.path().string())))
      << "the folder a left-to-right run";
  // Read before the window closes, since the tooltips need it. The string is a copy, so it can
  // still be compared with the folder the build makes further down.
  const QString plan = whole_plan(text);
  EXPECT_TRUE(plan.contains(QString::fromStdString(library_.path().string()))) << plan.toStdString();
  EXPECT_TRUE(plan.contains(QStringLiteral(".imdb_id")));
  preview->close();

  // The build afterwards files the link the preview saw.
  press_and_wait(window, window.save_movies_btn());
  // One link gives one folder. A folder left behind by the preview under another name would make
  // this 2.
  EXPECT_EQ(entries(), 1);
  EXPECT_EQ(window.batch_state().processed_imdb_ids, std::vector<std::string>{"tt9000004"});
  EXPECT_TRUE(plan.contains(QString::fromStdString(window.batch_state().last_movie_folder->string())))
      << "the folder the preview named";
}

// Reads the block's layout, which holds lines only once the text has been laid out, so the window
// must have been shown first.
QString drawn_order(const QTextBlock& block, qsizetype from, qsizetype length) {
  return test_support::drawn_order(*block.layout(), block.text(), from, length);
}

// Turns the UTF-16 units round, so باغ becomes غاب. That suits the plain Persian letters used
// here; a character made of two units, such as an emoji, would be torn apart.
QString reversed(QString text) {
  std::reverse(text.begin(), text.end());
  return text;
}

// Each path, link, title and file name of the plan is drawn as one run in its
// own order, wherever the Persian around it stands.
TEST(PreviewTextTest, PathsLinksAndNamesAreDrawnInTheirOwnOrder) {
  test_support::test_application();
  const QString persian_file = QStringLiteral("باغ زمستان - تیزر.url");
  // 17 + 70 + 21 = 108 characters, meant to exceed LONGEST_SHOWN_PATH so that the window has to
  // shorten it.
  const QString long_path = QStringLiteral("/home/user/Films/") + QString(70, QLatin1Char('d')) +
                            QStringLiteral("/Winter Garden (2010)");
  struct Case {
    QString line;      // as the plan writes it
    QString piece;     // a part of it
    QString drawn;     // that part as drawn, left to right
    QString isolated;  // the part as held in the shown text
  };
  // Paths and links are held left to right whatever they contain, so a Persian folder inside a
  // path is drawn reversed while the path around it keeps its order. Names take their direction
  // from their first strong letter: the Persian file name runs from the right, which puts "url."
  // at the left end and the dash at the right, while "poster.jpg" runs from the left.
  const Case cases[] = {
      {QStringLiteral("  📁 /home/user/Films/"), QStringLiteral("/home/user/Films/"),
       QStringLiteral("/home/user/Films/"), ltr_isolated(QStringLiteral("/home/user/Films/"))},
      {QStringLiteral("  ⚠️ تکراری؛ پوشهٔ موجود: /home/user/Films/باغ/"),
       QStringLiteral("/home/user/Films/باغ/"), QStringLiteral("/home/user/Films/غاب/"),
       ltr_isolated(QStringLiteral("/home/user/Films/باغ/"))},
      {QStringLiteral("    - ") + persian_file, QStringLiteral("    - ") + persian_file,
       QStringLiteral("url.") + reversed(QStringLiteral("باغ زمستان - تیزر")) + QStringLiteral(" -    "),
       first_strong_isolated(persian_file)},
      {QStringLiteral("    - poster.jpg"), QStringLiteral("poster.jpg"), QStringLiteral("poster.jpg"),
       first_strong_isolated(QStringLiteral("poster.jpg"))},
      {QStringLiteral("• Inception (tt1375666)"), QStringLiteral("Inception (tt1375666)"),
       QStringLiteral("Inception (tt1375666)"),
       first_strong_isolated(QStringLiteral("Inception (tt1375666)"))},
      {QStringLiteral("• کالکشن: Winter Garden Collection"), QStringLiteral("Winter Garden Collection"),
       QStringLiteral("Winter Garden Collection"),
       QStringLiteral("کالکشن: ") + first_strong_isolated(QStringLiteral("Winter Garden Collection"))},
      {QStringLiteral("• https://www.imdb.com/title/tt9/"), QStringLiteral("https://www.imdb.com/title/tt9/"),
       QStringLiteral("https://www.imdb.com/title/tt9/"),
       ltr_isolated(QStringLiteral("https://www.imdb.com/title/tt9/"))},
  };
  // The order fixes the block numbers used below: the seven cases are blocks 0 to 6, the long path
  // is block 7, an empty line follows and the summary comes last.
  QStringList plan;
  for (const auto& c : cases) plan << c.line;
  plan << QStringLiteral("  📁 ") + long_path << QString()
       << QStringLiteral(
              "1 پوشه ساخته می‌شود (پیش‌نمایش؛ چیزی ساخته نشد).");
  std::unique_ptr<QDialog> dialog(make_preview_window(plan.join(u'\n'), nullptr));
  // The unique_ptr owns the dialog, so Qt must not delete it on close as well.
  dialog->setAttribute(Qt::WA_DeleteOnClose, false);
  dialog->show();
  QCoreApplication::processEvents();
  auto* text = dialog->findChild<QPlainTextEdit*>(QStringLiteral("preview_text"));
  ASSERT_NE(text, nullptr);
  auto* document = text->document();

  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.line.toStdString());
    const QTextBlock block = document->findBlockByNumber(i);
    EXPECT_EQ(without_direction_marks(block.text()), c.line) << "nothing but the marks added";
    EXPECT_TRUE(block.text().contains(c.isolated)) << block.text().toStdString();
    // The drawn order is compared along a single line; a wrapped block would spread the piece over
    // two.
    ASSERT_TRUE(block.layout() && block.layout()->lineCount() == 1);
    // The piece is written without direction marks but the shown text has them, so its place is
    // looked up with the marks taken into account.
    const auto [start, length] = test_support::marked_range(block.text(), c.piece);
    ASSERT_GE(start, 0);
    EXPECT_EQ(drawn_order(block, start, length).toStdString(), c.drawn.toStdString());
  }

  // A long path: shortened in the middle, the whole of it under the pointer.
  const QTextBlock long_block = document->findBlockByNumber(static_cast<int>(std::size(cases)));
  EXPECT_EQ(long_block.text(),
            QStringLiteral("  📁 ") + ltr_isolated(shortened_in_middle(long_path, LONGEST_SHOWN_PATH)));
  EXPECT_TRUE(long_block.text().contains(QChar(0x2026)));
  const auto tip_at = [&](const QTextBlock& block) { return tip_on(text, block); };
  // Asked before the long path, while no tip from that line can be up.
  EXPECT_EQ(tip_at(document->findBlockByNumber(0)), QString()) << "a short path needs no tip";
  EXPECT_EQ(tip_at(long_block), long_path);

  // The Persian summary reads from the right.
  const QTextBlock summary = document->lastBlock();
  EXPECT_EQ(summary.layout()->textOption().textDirection(), Qt::RightToLeft);
}

}  // namespace
}  // namespace vidorel::app
