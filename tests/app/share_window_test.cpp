/*
 * Opens the share window on a JSON record shaped like the one a batch run leaves, then checks its
 * post, status buttons, clipboard copy and folder button. Expected posts come from the same
 * sharing formatter, so the tests compare the window with the formatter and not with a fixed text.
 * The links and the WhatsApp switch are settings shared by the whole process: the fixture sets
 * them first and puts the defaults back at the end. Message boxes and folder openings are caught
 * by scoped handlers, so no test waits for a user.
 */
#include "app/windows/share_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <cstdlib>
#include <vector>

#include "app/main_window/main_window.h"
#include "app/qt_text.h"
#include "app/windows/message_box.h"
#include "app_test_support.h"
#include "common/paths.h"
#include "sharing/community_links.h"
#include "sharing/social_post.h"
#include "temp_dir.h"

namespace vidorel::app {
namespace {

namespace fs = std::filesystem;

struct Box {
  QString title, text;
};

// A filed title as the batch run leaves it in last_movie_info.
Json last_movie(const std::string& media_type, const fs::path& folder, bool with_poster) {
  // number_of_seasons is present in each record: 2 for "tv" and JSON null for anything else.
  // poster_folder is written even when no poster is asked for.
  Json info = {
      {"info_dict",
       {{"عنوان", "فانوس"},
        {"امتیاز IMDb", 7.8},
        {"ژانر", "درام, رازآلود"},
        {"سال", "2010"},
        {"کارگردان", "سارا"},
        {"بازیگران", "علی, مینا"}}},
      {"summary", "چراغی در بندر کاغذی."},
      {"credits_data", {{"cast", {{{"name", "علی"}}, {{"name", "مینا"}}}}, {"crew", Json::array()}}},
      {"mode", "dub"},
      {"title_en", "Lantern"},
      {"number_of_seasons", media_type == "tv" ? Json(2) : Json(nullptr)},
      {"poster_folder", common::path_utf8(folder)},
  };
  // An empty media type leaves the key out altogether, which is a different input from an empty
  // string under that key.
  if (!media_type.empty()) info["media_type"] = media_type;
  if (with_poster) info["poster_path"] = common::path_utf8(folder / "poster.jpg");
  return info;
}

class ShareWindowTest : public ::testing::Test {
 protected:
  ShareWindowTest()
      : answers_([this](const BoxRequest& box) {
          boxes_.push_back({box.title, box.text});
          return false;
        }) {
    // The user's own links, as the settings give them.
    sharing::set_telegram_channel_link("  https://t.me/LanternFilms  ");
    sharing::set_whatsapp_group_link("https://chat.whatsapp.com/LanternGroup");
    sharing::set_show_whatsapp_link(false);
    fs::create_directories(folder_);
    test_support::write_text(folder_ / "poster.jpg", "jpeg");
  }
  ~ShareWindowTest() override {
    sharing::set_telegram_channel_link(sharing::DEFAULT_TELEGRAM_CHANNEL_LINK);
    sharing::set_whatsapp_group_link(sharing::DEFAULT_WHATSAPP_GROUP_LINK);
    sharing::set_show_whatsapp_link(true);
  }

  // Each call builds the new window first and then destroys the one before it. Pointers taken from
  // text() or part() earlier are dead after that.
  QDialog* open(const Json& info) {
    window_.reset(make_share_window(info, &parent_));
    // window_ owns the dialog. If closing deleted it as well, the unique_ptr would later free it a
    // second time.
    window_->setAttribute(Qt::WA_DeleteOnClose, false);
    window_->show();
    return window_.get();
  }

  template <typename T>
  T* part(const char* name) {
    // Searches the window opened last and gives null for an unknown name, which the helpers below
    // use without a check.
    return window_->findChild<T*>(QString::fromLatin1(name));
  }
  QPlainTextEdit* text() { return part<QPlainTextEdit>("share_text"); }
  void click(const char* name) { QTest::mouseClick(part<QPushButton>(name), Qt::LeftButton); }

  // The status buttons from the left, as they stand on screen.
  QStringList status_labels() {
    std::vector<QPushButton*> buttons;
    for (auto* button : part<QWidget>("share_status_row")->findChildren<QPushButton*>())
      if (button->isVisible()) buttons.push_back(button);
    // findChildren does not promise the order on screen, so the buttons are sorted by their left
    // edge. x() counts from the parent widget, which suits buttons laid out in one row.
    std::sort(buttons.begin(), buttons.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
    QStringList labels;
    for (auto* button : buttons) labels << button->text();
    return labels;
  }

  QApplication& application_ = test_support::test_application();  // before any widget
  test_support::ScopedAppData app_;
  fs::path folder_ = app_ / "Lantern 2010";
  std::vector<Box> boxes_;
  ScopedBoxAnswers answers_;
  QWidget parent_;
  // Declared after parent_, so it is destroyed first and takes itself off the parent's list of
  // children. The parent then has no dialog left to delete.
  std::unique_ptr<QDialog> window_;
};

// Each status choice gives the formatter's post with the user's links; the
// clearing choice gives the post without a status line.
TEST_F(ShareWindowTest, EveryStatusChoiceShowsTheFormattersPostWithTheUsersLinks) {
  struct Case {
    std::string media_type;
    QStringList choices;
  };
  const QStringList film = {QStringLiteral("🌟 پیشنهادی"), QStringLiteral("✨ جدید"),
                            QStringLiteral("🆕 قسمت جدید"), QStringLiteral("🎙️ دوبله شد"),
                            QStringLiteral("🗑 پاک کردن")};
  QStringList series = film;
  // Index 3 puts the extra choice between "🆕 قسمت جدید" and "🎙️ دوبله شد". A series therefore
  // shows six buttons and a film five.
  series.insert(3, QStringLiteral("📢 قسمت جدید منتشر شد!"));
  // The last case has no media_type in its record and must look like a film, both in its buttons
  // and in its post.
  const Case cases[] = {{"movie", film}, {"tv", series}, {"", film}};
  for (const auto& c : cases) {
    const Json info = last_movie(c.media_type, folder_, true);
    open(info);
    EXPECT_EQ(window_->windowTitle(),
              QStringLiteral("📋 اطلاعات فیلم برای اشتراک‌گذاری"));
    EXPECT_EQ(window_->size(), QSize(720, 780));
    EXPECT_EQ(status_labels(), c.choices) << c.media_type;
    const auto post = [&](const std::string& status) {
      return qt(
          sharing::format_movie_info_for_social(info["info_dict"], info["summary"], info["credits_data"],
                                                c.media_type.empty() ? "movie" : c.media_type, status, info));
    };
    EXPECT_EQ(text()->toPlainText(), post(""));
    // The link was set with blanks on both sides. Finding a line break right behind it shows that
    // the trailing ones are gone.
    EXPECT_TRUE(text()->toPlainText().contains(QStringLiteral("https://t.me/LanternFilms\n")));
    EXPECT_FALSE(text()->toPlainText().contains(QStringLiteral("LanternGroup"))) << "hidden by the switch";

    for (auto* button : part<QWidget>("share_status_row")->findChildren<QPushButton*>()) {
      if (!button->isVisible()) continue;
      // The extra line must vanish with the next press, since a status choice rebuilds the whole
      // text and does not patch a line on top.
      text()->appendPlainText(QStringLiteral("typed by the user"));
      QTest::mouseClick(button, Qt::LeftButton);
      // The clearing button stands for the empty status. The others pass their own label to the
      // formatter as the status.
      const bool clears = button->objectName() == QStringLiteral("share_status_clear");
      EXPECT_EQ(text()->toPlainText(), post(clears ? "" : utf8(button->text()))) << utf8(button->text());
      // Lengths are compared and not texts, because Qt's selectedText() gives a paragraph
      // separator where toPlainText() gives a line break.
      EXPECT_EQ(text()->textCursor().selectedText().size(), text()->toPlainText().size()) << "all selected";
      EXPECT_FALSE(text()->isReadOnly());
    }
  }
  // "✨ جدید" stands with an empty line on top of the post; clearing takes both away.
  open(last_movie("movie", folder_, true));
  click("share_status_new");
  EXPECT_TRUE(text()->toPlainText().startsWith(QStringLiteral("✨ جدید\n\n")));
  click("share_status_clear");
  EXPECT_FALSE(text()->toPlainText().contains(QStringLiteral("✨ جدید")));
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(ShareWindowTest, CopyAllPutsTheTextAsEditedOnTheClipboard) {
  open(last_movie("tv", folder_, true));
  click("share_status_episode_released");
  // The added line is not part of any formatted post, so the clipboard can match only if the
  // button copies the editor's present text.
  const QString edited = text()->toPlainText() + QStringLiteral("\nیک خط از کاربر");
  text()->setPlainText(edited);
  // Emptied first, so text left from an earlier copy cannot satisfy the check.
  QApplication::clipboard()->clear();
  click("share_copy_btn");
  EXPECT_EQ(QApplication::clipboard()->text(), edited);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_TRUE(window_->isVisible());

  // VIDOREL_SCREENSHOT_DIR keeps a picture of the window, to look at.
  if (const char* dir = std::getenv("VIDOREL_SCREENSHOT_DIR")) {
    // This press changes the text, so the picture is taken after all checks are done.
    click("share_status_new");
    QTest::qWait(200);
    window_->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/share_window.png"));
  }
}

TEST_F(ShareWindowTest, TheFolderButtonOpensAnExistingTitleFolderOnly) {
  std::vector<fs::path> opened;
  // The opener captures this flag by reference, so changing it later turns success into failure
  // without installing another opener.
  bool opens = true;
  ScopedFolderOpener opener([&](const fs::path& folder) {
    opened.push_back(folder);
    return opens;
  });
  open(last_movie("movie", folder_, true));
  click("share_folder_btn");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], folder_);
  EXPECT_TRUE(boxes_.empty());

  // The opener failing: an error box that names the folder.
  opens = false;
  click("share_folder_btn");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].title, QStringLiteral("خطا"));
  EXPECT_TRUE(boxes_[0].text.contains(ltr_isolated(qt(common::path_utf8(folder_)))));
  boxes_.clear();
  opened.clear();

  // No poster file (its download failed): only the warning.
  const QString warning = QStringLiteral(
      "⚠️ مسیر پوستر یافت نشد. لطفاً ابتدا فیلم را دانلود کنید.");
  // The first pass has no poster_path while the file still exists. The second names the path after
  // the file has been removed. In this order the missing member is tested on its own.
  for (const bool member : {false, true}) {
    if (member) fs::remove(folder_ / "poster.jpg");
    open(last_movie("movie", folder_, member));
    click("share_folder_btn");
    ASSERT_EQ(boxes_.size(), 1u) << member;
    EXPECT_EQ(boxes_[0].title, QStringLiteral("هشدار"));
    EXPECT_EQ(boxes_[0].text, warning);
    boxes_.clear();
  }
  // A poster whose folder has gone: nothing happens.
  test_support::write_text(app_ / "poster.jpg", "jpeg");
  // The poster file exists directly under app_, while the title folder "gone" was never created.
  // The record passes the poster check and stops at the folder, with neither a warning nor an
  // opening.
  Json moved = last_movie("movie", app_ / "gone", false);
  moved["poster_path"] = common::path_utf8(app_ / "poster.jpg");
  open(moved);
  click("share_folder_btn");
  // The list was last cleared before the loop, so this also shows that neither warning case opened
  // a folder.
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(boxes_.empty());
}

// The share button of the main window: the box without a filed title.
TEST_F(ShareWindowTest, WithoutAFiledTitleTheMainWindowShowsOnlyTheBox) {
  // A new main window has run no batch, so it holds no title to share.
  MainWindow main;
  main.show_movie_info_window();
  EXPECT_EQ(main.findChild<QDialog*>(QStringLiteral("share_window")), nullptr);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].title, QStringLiteral("اطلاعات"));
  EXPECT_EQ(boxes_[0].text, QStringLiteral("لطفاً ابتدا یک فیلم را پردازش کنید."));
}

}  // namespace
}  // namespace vidorel::app
