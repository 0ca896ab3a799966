/*
 * Checks the settings store against a real file on disk: a test writes or damages the file in a
 * ScopedAppData folder, loads or saves through the store, and compares the resulting text. Between
 * the two sits a copy of the map in memory, so a test that must see the file itself moves a fake
 * clock on or calls forget_settings_copy_for_testing() first. A damaged file is set aside under a
 * second name and leaves one notice to be taken. The proxy password has rules of its own, because
 * its stored form depends on a key file beside the settings.
 */
#include "settings/settings_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "common/text.h"
#include "temp_dir.h"

namespace vidorel::settings {
namespace {

using std::chrono::seconds;
using test_support::read_text;
using test_support::ScopedAppData;
using test_support::write_text;
using Clock = std::chrono::system_clock;

// A clock the test moves by hand.
struct FakeClock {
  // A fixed start, 1,000,000 seconds after the epoch, keeps the results independent of the real
  // time.
  Clock::time_point now = Clock::time_point(seconds(1'000'000));
  FakeClock() {
    // The lambda holds a pointer to this object and reads `now` at each call, so `clock.now +=
    // ...` takes effect at once. It also means the object must stay where it is while it is
    // installed.
    set_settings_clock_for_testing([this] { return now; });
  }
  // Without this the store would go on calling into a destroyed object in later tests.
  ~FakeClock() { set_settings_clock_for_testing({}); }
};

TEST(SettingsStore, MissingOrDamagedFilesLoadAsAnEmptyMap) {
  // In turn: no file at all, two texts that are valid JSON but not an object, one that does not
  // parse, and an empty file.
  const char* contents[] = {nullptr, "[]", "\"text\"", "{ not json", ""};
  for (const char* content : contents) {
    ScopedAppData app;
    if (content) write_text(USER_SETTINGS_FILE(), content);
    const Json loaded = load_user_settings();
    EXPECT_TRUE(loaded.is_object() && loaded.empty()) << (content ? content : "(no file)");
  }
}

TEST(SettingsStore, FileLayoutKeepsOrderUnknownKeysAndPersianText) {
  ScopedAppData app;
  write_text(USER_SETTINGS_FILE(), R"({"zeta": 1, "language": "fa"})");
  Json map = load_user_settings();
  map["telegram_channel_link"] = "https://t.me/کانال";
  map["enable_proxy"] = true;
  save_user_settings(map);
  EXPECT_EQ(
      read_text(USER_SETTINGS_FILE()),
      "{\n  \"zeta\": 1,\n  \"language\": \"fa\",\n  \"telegram_channel_link\": \"https://t.me/کانال\",\n"
      "  \"enable_proxy\": true\n}");
}

// The save at second 0 fills the copy with "en". At second 4 the copy still answers; at exactly
// second 5 it has expired and the file's "fa" is read, so the limit itself counts as too old.
TEST(SettingsStore, TheCopyIsServedForFiveSeconds) {
  ScopedAppData app;
  FakeClock clock;
  save_user_settings(Json{{"language", "en"}});
  write_text(USER_SETTINGS_FILE(), R"({"language": "fa"})");  // another program changes it
  clock.now += seconds(4);
  EXPECT_EQ(load_user_settings()["language"], "en");
  clock.now += seconds(1);
  EXPECT_EQ(load_user_settings()["language"], "fa");
}

TEST(SettingsStore, NotAnObjectIsIgnoredOnSave) {
  ScopedAppData app;
  save_user_settings(Json::array({1, 2}));
  EXPECT_FALSE(std::filesystem::exists(USER_SETTINGS_FILE()));
}

TEST(SettingsStore, ADamagedFileIsKeptBeforeASaveReplacesIt) {
  ScopedAppData app;
  write_text(USER_SETTINGS_FILE(), "{\"proxy_host\": \"10.0.0.2\", oops");
  Json map = load_user_settings();
  map["language"] = "en";
  save_user_settings(map);
  auto kept = USER_SETTINGS_FILE();
  // `+=` on a path appends to the file name without a separator, giving
  // "user_settings.json.corrupt"; `/=` would point inside a folder.
  kept += ".corrupt";
  EXPECT_EQ(read_text(kept), "{\"proxy_host\": \"10.0.0.2\", oops");
  // Nothing is salvaged from the damaged text: the map was loaded empty, so the new file has the
  // language and no proxy_host.
  EXPECT_EQ(read_text(USER_SETTINGS_FILE()), "{\n  \"language\": \"en\"\n}");
}

TEST(SettingsStore, AnInterruptedSaveLeavesTheOldFileIntact) {
  ScopedAppData app;
  save_user_settings(Json{{"language", "fa"}});
  const std::string before = read_text(USER_SETTINGS_FILE());
  // The folder refuses new files, so the temporary file cannot be written;
  // root ignores that, so there a non-empty folder stands in the target's place.
  if (::geteuid() == 0) {
    // Root ignores permissions: make the target path a folder the rename cannot replace.
    const auto backup = app / "moved.json";
    // The good file is moved out of the way so that its path can become a folder, and is put back
    // before the comparison below.
    std::filesystem::rename(USER_SETTINGS_FILE(), backup);
    std::filesystem::create_directory(USER_SETTINGS_FILE());
    write_text(USER_SETTINGS_FILE() / "x", "x");
    save_user_settings(Json{{"language", "en"}});
    std::filesystem::remove_all(USER_SETTINGS_FILE());
    std::filesystem::rename(backup, USER_SETTINGS_FILE());
  } else {
    // Without write permission the folder can still be listed and its files read, but no entry can
    // be created or renamed in it.
    std::filesystem::permissions(app.path(),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    save_user_settings(Json{{"language", "en"}});
    // Write permission comes back before the test ends, since deleting the folder's entries needs
    // it too.
    std::filesystem::permissions(app.path(), std::filesystem::perms::owner_all);
  }
  EXPECT_EQ(read_text(USER_SETTINGS_FILE()), before);
  for (const auto& entry : std::filesystem::directory_iterator(app.path()))
    EXPECT_NE(entry.path().extension(), ".tmp") << "temporary file left behind: " << entry.path();
}

TEST(SettingsStore, TheProxyPasswordIsStoredProtected) {
  ScopedAppData app;
  save_user_settings(Json{{"proxy_password", "p@ss:w/rd"}});
  const std::string file = read_text(USER_SETTINGS_FILE());
  // The password must not appear anywhere in the file, not just be absent from its own key.
  EXPECT_EQ(file.find("p@ss:w/rd"), std::string::npos);
  EXPECT_NE(file.find("\"proxy_password\": \"enc1:"), std::string::npos);
  // Otherwise the load could be answered from memory and would prove nothing about unprotecting
  // the stored text.
  forget_settings_copy_for_testing();
  EXPECT_EQ(load_user_settings()["proxy_password"], "p@ss:w/rd");
  struct stat info {};
  ASSERT_EQ(::stat((app / ".secret_key").c_str(), &info), 0);
  // The mask drops the file type bits; what is left must be read and write for the owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(SettingsStore, APlainPasswordOfAnOlderFileIsRewrittenProtectedAtTheNextStart) {
  ScopedAppData app;
  write_text(USER_SETTINGS_FILE(), R"({"proxy_host": "10.0.0.2", "proxy_password": "plain-old"})");
  Json map = load_user_settings();
  EXPECT_EQ(map["proxy_password"], "plain-old");
  // No save has been called yet: the load itself rewrote the file.
  const Json file = Json::parse(read_text(USER_SETTINGS_FILE()));
  EXPECT_EQ(file["proxy_host"], "10.0.0.2");
  // rfind with position 0 can match only at the start, so this reads as "begins with enc1:".
  EXPECT_EQ(file["proxy_password"].get<std::string>().rfind("enc1:", 0), 0u) << file.dump();
  EXPECT_EQ(read_text(USER_SETTINGS_FILE()).find("plain-old"), std::string::npos);
  forget_settings_copy_for_testing();
  EXPECT_EQ(load_user_settings()["proxy_password"], "plain-old");
  // Protecting an old password is not a reset, so the user is told nothing.
  EXPECT_EQ(take_reset_notice(), std::nullopt);
}

// The run goes on with the defaults (the proxy off): the user hears of it
// once, on screen and in the log, and the old file is kept.
TEST(SettingsStore, ADamagedFileIsKeptAsideAtLoadWithOneNotice) {
  const char* contents[] = {"{\"enable_proxy\": true, oops", "[]", ""};
  for (const char* content : contents) {
    SCOPED_TRACE(content);
    ScopedAppData app;
    write_text(USER_SETTINGS_FILE(), content);
    EXPECT_EQ(load_user_settings(), Json::object());
    auto kept = USER_SETTINGS_FILE();
    kept += ".corrupt";
    EXPECT_EQ(read_text(kept), content);
    // The damaged file is moved, not copied: its bytes are under the new name and the old path is
    // free.
    EXPECT_FALSE(std::filesystem::exists(USER_SETTINGS_FILE()));

    const auto notice = take_reset_notice();
    ASSERT_TRUE(notice.has_value());
    const std::string expected =
        "⚠️ فایل تنظیمات خراب بود و کنار گذاشته شد؛ تنظیمات (از جمله پراکسی) به پیش\u200cفرض برگشت: " +
        kept.string();
    EXPECT_EQ(common::strip_isolates(*notice), expected);
    EXPECT_EQ(take_reset_notice(), std::nullopt);
    forget_settings_copy_for_testing();
    // The file is now simply missing, which is a normal state and must not raise a second notice.
    load_user_settings();
    EXPECT_EQ(take_reset_notice(), std::nullopt);

    ASSERT_TRUE(save_user_settings(Json{{"language", "en"}}));
    // A later save must leave the kept copy alone, as it is the user's only trace of the old
    // settings.
    EXPECT_EQ(read_text(kept), content);
    const auto records = test_support::log_records(app);
    // Counted after two loads and a save, so a repeated warning would show here.
    EXPECT_EQ(std::count(records.begin(), records.end(), "WARNING - " + expected), 1)
        << read_text(app / "orvanta.log");
  }
}

// A folder is treated differently from damaged text: it is reported as unreadable but stays in
// place with its contents, and no ".corrupt" name appears. Saving fails with a reason instead of
// replacing it.
TEST(SettingsStore, AFolderInPlaceOfTheFileIsAnErrorNotACrash) {
  ScopedAppData app;
  std::filesystem::create_directory(USER_SETTINGS_FILE());
  write_text(USER_SETTINGS_FILE() / "inside", "x");
  EXPECT_EQ(load_user_settings(), Json::object());
  const auto notice = take_reset_notice();
  ASSERT_TRUE(notice.has_value());
  EXPECT_NE(notice->find("فایل تنظیمات خوانده نشد (" + USER_SETTINGS_FILE().string() + " is a folder"),
            std::string::npos)
      << *notice;
  std::string error;
  EXPECT_FALSE(save_user_settings(Json{{"language", "en"}}, &error));
  EXPECT_NE(error.find("user_settings.json is a folder"), std::string::npos) << error;
  EXPECT_EQ(read_text(USER_SETTINGS_FILE() / "inside"), "x");
  EXPECT_FALSE(std::filesystem::exists(app / "user_settings.json.corrupt"));
}

TEST(SettingsStore, AFolderAsTheSecretKeyRefusesThePasswordNotTheProgram) {
  ScopedAppData app;
  // This first save also creates the key file that is swapped for a folder below.
  ASSERT_TRUE(save_user_settings(Json{{"proxy_password", "old-secret"}}));
  const std::string before = read_text(USER_SETTINGS_FILE());
  std::filesystem::remove(app / ".secret_key");
  std::filesystem::create_directory(app / ".secret_key");
  forget_settings_copy_for_testing();
  EXPECT_EQ(load_user_settings()["proxy_password"], "");
  std::string error;
  EXPECT_FALSE(save_user_settings(Json{{"proxy_password", "new-secret"}}, &error));
  EXPECT_NE(error.find("proxy password"), std::string::npos) << error;
  // A password that cannot be protected fails the whole save, so neither plain text nor a
  // half-updated map reaches the file.
  EXPECT_EQ(read_text(USER_SETTINGS_FILE()), before);
}

TEST(SettingsStore, ARemovedAppDataFolderIsMadeAgainOnSave) {
  ScopedAppData app;
  ASSERT_TRUE(save_user_settings(Json{{"language", "fa"}}));
  // The key goes together with the settings, so the save has to make the folder and a key again
  // before it can protect the password.
  std::filesystem::remove_all(app.path());
  std::string error;
  EXPECT_TRUE(save_user_settings(Json{{"language", "en"}, {"proxy_password", "pw"}}, &error)) << error;
  forget_settings_copy_for_testing();
  EXPECT_EQ(load_user_settings(), (Json{{"language", "en"}, {"proxy_password", "pw"}}));
}

// Settings copied to another machine without ".secret_key": the password
// cannot be unprotected there, and no save may turn it into "".
TEST(SettingsStore, APasswordThatCannotBeUnprotectedIsKeptAsStored) {
  struct Case {
    const char* name;
    Json password;  // what the caller puts in the map before saving
    bool kept;      // the stored text comes back unchanged
  };
  const Case cases[] = {
      {"left empty as loaded", "", true},
      {"a new password", "new-secret", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedAppData app;
    ASSERT_TRUE(save_user_settings(Json{{"proxy_host", "10.0.0.2"}, {"proxy_password", "old-secret"}}));
    const std::string stored = Json::parse(read_text(USER_SETTINGS_FILE()))["proxy_password"];
    ASSERT_EQ(stored.rfind("enc1:", 0), 0u);
    std::filesystem::remove(app / ".secret_key");
    forget_settings_copy_for_testing();

    Json map = load_user_settings();
    EXPECT_EQ(map["proxy_password"], "");
    // Another setting changes as well, so the save has real work to do and must carry the password
    // along.
    map["proxy_port"] = "1080";
    map["proxy_password"] = c.password;
    ASSERT_TRUE(save_user_settings(map));
    ASSERT_TRUE(save_user_settings(map));  // a second save keeps it too
    const Json file = Json::parse(read_text(USER_SETTINGS_FILE()));
    EXPECT_EQ(file["proxy_port"], "1080");
    if (c.kept) {
      // An empty password in the map stands for "could not be read", so the old stored text is
      // written back as it was.
      EXPECT_EQ(file["proxy_password"], stored);
    } else {
      EXPECT_NE(file["proxy_password"], stored);
      forget_settings_copy_for_testing();
      // A password the user typed does replace the stored text, and it reads back although the
      // first key is gone.
      EXPECT_EQ(load_user_settings()["proxy_password"], "new-secret");
    }
  }
}

// These are Python's truth rules: zero, null and empty text or containers are false, while the
// text "false" and the array [0] are true because they are not empty.
TEST(SettingsStore, TruthValues) {
  const std::pair<Json, bool> cases[] = {
      {Json(false), false}, {Json(nullptr), false}, {Json(0), false},         {Json(0.0), false},
      {Json(""), false},    {Json::array(), false}, {Json::object(), false},  {Json(true), true},
      {Json(1), true},      {Json("false"), true},  {Json::array({0}), true},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(truthy(value), expected) << value.dump();
}

}  // namespace
}  // namespace vidorel::settings
