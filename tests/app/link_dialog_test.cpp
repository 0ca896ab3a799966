/*
 * Exercises the modal dialog that edits one community link, Telegram or WhatsApp, from its layout
 * down to the stored value. A table holds what differs between the two links, so one test body
 * covers both. The fixture puts known old links in place and catches message boxes in a list; a
 * test then opens a dialog, types into its entry, presses a button and compares the dialog, the
 * caught boxes, the link in memory and the settings file. The last test reaches the same dialogs
 * through the share menu, where opening one blocks until it closes.
 */
#include "app/windows/link_dialog.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <string>
#include <vector>

#include "app/main_window/main_window.h"
#include "app/qt_text.h"
#include "app/windows/message_box.h"
#include "app_test_support.h"
#include "common/json_io.h"
#include "settings/settings_store.h"
#include "sharing/community_links.h"
#include "sharing/social_post.h"
#include "temp_dir.h"

namespace vidorel::app {
namespace {

// One row per link: the texts its dialog must show and the key it is stored under. The getter is
// kept as a function pointer, not as a value, so a test can read the link afresh before and after
// a save.
struct LinkCase {
  CommunityLink link;
  const char* key;
  QString title;
  QString label;
  QString saved;
  QString post_heading;
  std::string (*current)();
};

// Puts U+2066 and U+2069 around a Latin address so it reads left to right inside a Persian label.
// The marks are invisible but count in a string comparison, so the expected labels must hold them
// too.
QString isolated(const char* text) { return QChar(0x2066) + QString::fromUtf8(text) + QChar(0x2069); }

// Built on the first call and kept until the program ends, so the returned reference stays valid
// and no string is made before main starts.
const std::vector<LinkCase>& link_cases() {
  static const std::vector<LinkCase> cases = {
      {CommunityLink::telegram, "telegram_channel_link", QStringLiteral("ویرایش لینک کانال تلگرام"),
       QStringLiteral("لینک کانال تلگرام (") + isolated("t.me/...") + QStringLiteral("):"),
       QStringLiteral("لینک کانال تلگرام ذخیره شد ✅"), QStringLiteral("📣 عضویت در کانال تلگرام:"),
       &sharing::TELEGRAM_CHANNEL_LINK},
      {CommunityLink::whatsapp, "whatsapp_group_link", QStringLiteral("ویرایش لینک گروه واتساپ"),
       QStringLiteral("لینک گروه واتساپ (") + isolated("chat.whatsapp.com/...") + QStringLiteral("):"),
       QStringLiteral("لینک گروه واتساپ ذخیره شد ✅"), QStringLiteral("✅ لینک عضویت در گروه واتساپ:"),
       &sharing::WHATSAPP_GROUP_LINK},
  };
  return cases;
}

class LinkDialogTest : public ::testing::Test {
 protected:
  // Runs after the members are built, so the settings are read from the folder set up by
  // app_data_. The copy in memory is dropped before the links are loaded; otherwise values of an
  // earlier test could come back.
  LinkDialogTest() {
    settings::forget_settings_copy_for_testing();
    sharing::load_community_links();
    sharing::set_telegram_channel_link("https://t.me/Old");
    sharing::set_whatsapp_group_link("https://chat.whatsapp.com/Old");
  }
  // A QPointer turns null when its dialog is already gone, and deleting null does nothing. This
  // body runs before parent_ is destroyed, so no dialog is deleted twice.
  ~LinkDialogTest() override {
    for (auto& dialog : dialogs_) delete dialog;
  }

  // Uses show() and not exec(), so control returns to the test while the modal dialog is still up.
  // The dialog is noted in dialogs_ for the destructor.
  QDialog* open(CommunityLink link) {
    auto* dialog = make_link_dialog(link, &parent_);
    dialogs_.emplace_back(dialog);
    dialog->show();
    return dialog;
  }
  static QLineEdit* entry_of(QDialog* dialog) {
    return dialog->findChild<QLineEdit*>(QStringLiteral("link_entry"));
  }
  // A failed ASSERT leaves just this helper, not the calling test, so the checks after a press
  // still run. ASSERT also requires the function to return void.
  static void press(QDialog* dialog, const char* button) {
    auto* found = dialog->findChild<QPushButton*>(QString::fromLatin1(button));
    ASSERT_NE(found, nullptr) << button;
    QTest::mouseClick(found, Qt::LeftButton);
  }
  static std::string settings_file() { return test_support::read_text(settings::USER_SETTINGS_FILE()); }
  // Parses the file on disk instead of asking the settings store, so a check on the result proves
  // what was really written. Text that does not parse gives a default Json.
  static Json stored_settings() { return common::parse_json(settings_file()).value_or(Json()); }

  // The order of these members matters: the application must exist before parent_, which is a
  // widget, and boxes_ must be built before answers_ and outlive it, because the callback appends
  // to it.
  QApplication& application_ = test_support::test_application();
  test_support::ScopedAppData app_data_;
  std::vector<BoxRequest> boxes_;
  ScopedBoxAnswers answers_{[this](const BoxRequest& request) {
    boxes_.push_back(request);
    return true;
  }};
  QWidget parent_;
  std::vector<QPointer<QDialog>> dialogs_;
};

TEST_F(LinkDialogTest, ShowsTheTextsAndButtonsOfItsLink) {
  for (const auto& link : link_cases()) {
    QDialog* dialog = open(link.link);
    EXPECT_EQ(dialog->windowTitle(), link.title);
    // Size, minimum and maximum are the same 520 by 160, which means the dialog cannot be resized.
    EXPECT_EQ(dialog->size(), QSize(520, 160));
    EXPECT_EQ(dialog->minimumSize(), QSize(520, 160));
    EXPECT_EQ(dialog->maximumSize(), QSize(520, 160));
    EXPECT_TRUE(dialog->isModal());

    auto* label = dialog->findChild<QLabel*>(QStringLiteral("link_label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), link.label);
    EXPECT_EQ(label->font().pointSize(), 11);
    EXPECT_TRUE(label->font().bold());
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(QStringLiteral("#2c3e50")));
    EXPECT_EQ(label->mapTo(dialog, QPoint(0, 0)), QPoint(16, 14)) << "at the left, under the top";

    QLineEdit* entry = entry_of(dialog);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), qt(link.current()));
    // The accessible name is the label up to the " (", so the address pattern and the colon are
    // left out of what a screen reader says.
    EXPECT_EQ(entry->accessibleName(), link.label.left(link.label.indexOf(QStringLiteral(" ("))));
    EXPECT_EQ(entry->mapTo(dialog, QPoint(0, 0)).x(), 16);
    // Margins of 16 on both sides leave 520 - 32 = 488 pixels for the entry.
    EXPECT_EQ(entry->width(), 520 - 2 * 16) << "stretched across";

    auto* save = dialog->findChild<QPushButton*>(QStringLiteral("save_link_button"));
    auto* close = dialog->findChild<QPushButton*>(QStringLiteral("close_link_button"));
    ASSERT_TRUE(save && close);
    EXPECT_EQ(save->text(), QStringLiteral("💾 ذخیره"));
    EXPECT_EQ(save->property("buttonStyle").toString(), QStringLiteral("success"));
    EXPECT_EQ(close->text(), QStringLiteral("❌ بستن"));
    EXPECT_EQ(close->property("buttonStyle").toString(), QStringLiteral("secondary"));
    EXPECT_EQ(save->accessibleName(), save->text());
    EXPECT_EQ(close->accessibleName(), close->text());
    // Save at the right, 6 pixels in; Close to its left.
    EXPECT_EQ(save->mapTo(dialog, QPoint(save->width(), 0)).x(), 520 - 6);
    EXPECT_LT(close->mapTo(dialog, QPoint(close->width(), 0)).x(), save->mapTo(dialog, QPoint(0, 0)).x());
    EXPECT_LE(save->mapTo(dialog, QPoint(0, save->height())).y(), 160 - 12) << "inside the dialog";

    // The text is changed before closing; with an untouched entry, a Close that saved would go
    // unnoticed.
    entry->setText(QStringLiteral("https://example.org/changed"));
    press(dialog, "close_link_button");
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(link.current(),
              link.link == CommunityLink::telegram ? "https://t.me/Old" : "https://chat.whatsapp.com/Old")
        << "Close changes nothing";
  }
  // Closing with unsaved text raises no question and no warning, for either link.
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(LinkDialogTest, RefusesWhatIsNotAWebAddressAndKeepsTheOldLink) {
  // Three texts with a scheme that is not a web one, and one address with no scheme at all, which
  // is refused even though the Telegram label hints at that short form.
  const char* refused[] = {"javascript:alert(1)", "ftp://x", "file:///C:/Windows/win.ini", "t.me/x"};
  for (const auto& link : link_cases()) {
    // Both snapshots are taken before the inner loop, so a change slipped in by one refused text
    // also fails the checks of the texts after it.
    const std::string before_file = settings_file();
    const std::string before = link.current();
    for (const char* text : refused) {
      // Emptied for each text, so a size of 1 means exactly one box for this press. The ASSERT
      // below also guards the reads of boxes_[0].
      boxes_.clear();
      QDialog* dialog = open(link.link);
      entry_of(dialog)->setText(QString::fromUtf8(text));
      press(dialog, "save_link_button");
      ASSERT_EQ(boxes_.size(), 1u) << text;
      EXPECT_EQ(boxes_[0].icon, QMessageBox::Warning);
      EXPECT_EQ(boxes_[0].title, QStringLiteral("لینک نامعتبر"));
      EXPECT_TRUE(boxes_[0].text.contains(QStringLiteral("چیزی ذخیره نشد"))) << boxes_[0].text.toStdString();
      EXPECT_TRUE(dialog->isVisible()) << "the dialog stays for a correction: " << text;
      EXPECT_EQ(entry_of(dialog)->text(), QString::fromUtf8(text));
      EXPECT_EQ(link.current(), before) << text;
      EXPECT_EQ(settings_file(), before_file) << text;
      // A refusal leaves the dialog open, so it is closed by hand before the next modal one is
      // shown.
      dialog->close();
    }
  }
}

TEST_F(LinkDialogTest, StoresAnEmptyOrWebLinkTrimmedAndPostsUseIt) {
  const Json facts{{"عنوان", "ت"}};
  for (const auto& link : link_cases()) {
    const std::string other_key =
        link.link == CommunityLink::telegram ? "whatsapp_group_link" : "telegram_channel_link";
    const Json other_before = stored_settings()[other_key];
    // Pairs of typed and stored text. The same three go into both links, so a t.me address is
    // accepted as the WhatsApp link: the site is not compared with the kind of link. The empty
    // save in the middle makes the last one start from no link.
    const std::pair<const char*, std::string> saves[] = {
        {"  https://t.me/x \t", "https://t.me/x"},
        {"", ""},
        {"https://chat.whatsapp.com/New", "https://chat.whatsapp.com/New"},
    };
    for (const auto& [typed, kept] : saves) {
      boxes_.clear();
      QDialog* dialog = open(link.link);
      entry_of(dialog)->setText(QString::fromUtf8(typed));
      press(dialog, "save_link_button");
      ASSERT_EQ(boxes_.size(), 1u) << typed;
      EXPECT_EQ(boxes_[0].icon, QMessageBox::Information);
      EXPECT_EQ(boxes_[0].title, QStringLiteral("ذخیره شد"));
      EXPECT_EQ(boxes_[0].text, link.saved);
      EXPECT_FALSE(dialog->isVisible());
      EXPECT_EQ(link.current(), kept);
      const Json stored = stored_settings();
      EXPECT_EQ(stored[link.key], kept) << "in the settings file";
      EXPECT_EQ(stored[other_key], other_before) << "the other link stays";

      const QString post = qt(sharing::format_movie_info_for_social(facts));
      // A block is the heading, a line break, the link and a line break. For an empty link just
      // the heading is looked for, since the rest would be bare line breaks.
      const QString block = link.post_heading + u'\n' + qt(kept) + u'\n';
      if (kept.empty())
        EXPECT_FALSE(post.contains(link.post_heading)) << "an empty link leaves its block out";
      else
        EXPECT_TRUE(post.contains(block)) << post.toStdString();
    }
  }
  // With only the Telegram link left, its block is the last one of the post.
  sharing::set_whatsapp_group_link("");
  QDialog* dialog = open(CommunityLink::telegram);
  entry_of(dialog)->setText(QStringLiteral("https://t.me/Last"));
  press(dialog, "save_link_button");
  const QString post = qt(sharing::format_movie_info_for_social(facts));
  const QString links_end = QStringLiteral("https://t.me/Last\n");
  ASSERT_TRUE(post.contains(links_end)) << post.toStdString();
  // Cuts the post right after the saved link and its line break, so the next check sees the
  // remainder alone and finds any further address in it.
  const QString after = post.mid(post.indexOf(links_end) + links_end.size());
  EXPECT_FALSE(after.contains(QStringLiteral("http"))) << after.toStdString();
}

TEST_F(LinkDialogTest, AFailedWriteSaysNotSavedWithTheReasonAndKeepsTheDialog) {
  // A folder where the settings file belongs: no write can replace it.
  std::filesystem::remove(settings::USER_SETTINGS_FILE());
  // The file is removed first because a folder cannot be made under a name that a file still
  // holds.
  std::filesystem::create_directory(settings::USER_SETTINGS_FILE());
  for (const auto& link : link_cases()) {
    boxes_.clear();
    QDialog* dialog = open(link.link);
    // A valid address, so the text check lets it pass and the failure can come from the write
    // alone.
    entry_of(dialog)->setText(QStringLiteral("https://t.me/New"));
    press(dialog, "save_link_button");
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes_[0].title, QStringLiteral("ذخیره نشد"));
    EXPECT_TRUE(boxes_[0].text.startsWith(QStringLiteral("ذخیره نشد: "))) << boxes_[0].text.toStdString();
    // More than two characters must follow the prefix, so an empty or token reason fails.
    EXPECT_GT(boxes_[0].text.size(), QStringLiteral("ذخیره نشد: ").size() + 2) << "the reason is given";
    EXPECT_FALSE(boxes_[0].text.contains(QStringLiteral("✅")));
    EXPECT_TRUE(dialog->isVisible()) << "the typed link is not lost";
    EXPECT_EQ(entry_of(dialog)->text(), QStringLiteral("https://t.me/New"));
  }
}

TEST_F(LinkDialogTest, ShareEntriesOpenTheDialogsModally) {
  MainWindow window;
  // Position 7 on the bar is the share menu; the index must follow if a heading is added before
  // it.
  QMenu* share = window.menuBar()->actions().at(7)->menu();
  ASSERT_NE(share, nullptr);
  for (const auto& link : link_cases()) {
    QAction* entry = nullptr;
    for (auto* action : share->actions())
      if (action->text() == link.title + QStringLiteral("…")) entry = action;
    ASSERT_NE(entry, nullptr) << link.title.toStdString();
    EXPECT_TRUE(entry->isEnabled());
    // Read before the trigger, because the callback below saves a new link while the dialog is
    // open.
    const QString before = qt(link.current());
    QString seen_title;
    QString seen_text;
    bool over_window = false;
    // Queued before the trigger, which blocks in the dialog's own event loop; the zero timer fires
    // inside that loop. Pressing Save there closes the dialog and lets the trigger return.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      // With no dialog up the callback just leaves, and the title stays empty, so the comparison
      // after the trigger fails instead of a null pointer being used.
      if (dialog == nullptr) return;
      seen_title = dialog->windowTitle();
      seen_text = entry_of(dialog)->text();
      over_window = dialog->parentWidget() == &window;
      entry_of(dialog)->setText(QStringLiteral("https://t.me/FromMenu"));
      press(dialog, "save_link_button");
    });
    entry->trigger();  // returns when the dialog is gone
    EXPECT_EQ(seen_title, link.title);
    EXPECT_EQ(seen_text, before);
    EXPECT_TRUE(over_window);
    EXPECT_EQ(link.current(), "https://t.me/FromMenu");
    EXPECT_EQ(stored_settings()[link.key], "https://t.me/FromMenu");
  }
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
}  // namespace vidorel::app
