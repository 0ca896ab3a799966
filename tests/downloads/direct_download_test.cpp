#include "downloads/direct_download.h"

#include <fstream>
#include <regex>
#include <stop_token>
#include <thread>
#include <utility>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif
#include <gtest/gtest.h>

#include <vector>

#include "common/file_names.h"
#include "common/paths.h"
#include "common/text.h"
#include "download_recorder.h"
#include "folders/folder_naming.h"
#include "folders/markers.h"
#include "imaging/folder_icon.h"
#include "imaging/poster_store.h"
#include "proxy_fixtures.h"
#include "settings/settings_store.h"
#include "standin_fixture.h"
#include "standin_server.h"
#include "temp_dir.h"

namespace vidorel::downloads {
namespace {

using test_support::read_text;
using test_support::ScopedAppData;
using test_support::TempDir;

// The table loop compares this by address and not by text, so rows must use the constant itself. A
// literal with the same characters would be taken for an expected file name.
const char* const DATED = "<dated>";

// Accepts eight digits, six digits and an optional counter, so download_20240131_235959 and
// download_20240131_235959_2 both match. The time itself is left open because these downloads are
// named at the real time of the run.
bool is_dated(const std::string& name) {
  return std::regex_match(name, std::regex("download_\\d{8}_\\d{6}(_\\d+)?"));
}

// The link's last path segment wins when it has an extension, as movie one.mkv does over
// other.zip. The segment get has none, so the header is asked, and without a usable name there the
// date is used. Of the two header forms filename* beats filename even when it comes second. The
// chosen name is then cleaned, which can leave nothing and so lead to the date as well.
TEST(GuessFilenameTest, NamesFromLinkHeaderOrDate) {
  struct Case {
    const char* link;
    const char* disposition;  // nullptr: no response at hand
    const char* expected;
  } cases[] = {
      {"http://h/files/movie%20one.mkv", nullptr, "movie one.mkv"},
      {"http://h/files/movie%20one.mkv", "attachment; filename=\"other.zip\"", "movie one.mkv"},
      {"http://h/dir/a.b?name=x.y#part.z", nullptr, "a.b"},
      {"http://h/a+b.zip", nullptr, "a+b.zip"},
      {"http://h/get?id=7", "attachment; filename*=UTF-8''%D9%81%DB%8C%D9%84%D9%85.mkv", "فیلم.mkv"},
      {"http://h/get", "attachment; filename=\"a:b.zip\"", "ab.zip"},
      {"http://h/get", "attachment; filename=plain.txt; size=3", "plain.txt"},
      {"http://h/get", "attachment; filename=\"x.bin\"; filename*=UTF-8''y%20z.bin", "y z.bin"},
      // Parameter names and the charset in any letter case.
      {"http://h/get", "attachment; filename*=utf-8''lower.bin", "lower.bin"},
      {"http://h/get", "attachment; FILENAME*=UTF-8''%D9%81%DB%8C%D9%84%D9%85.mkv", "فیلم.mkv"},
      {"http://h/get", "Attachment; FileName*=Utf-8''Mixed%20Case.bin", "Mixed Case.bin"},
      {"http://h/get", "attachment; FILENAME=\"UPPER.zip\"", "UPPER.zip"},
      {"http://h/get", "attachment; filename*=ISO-8859-1''latin.bin", DATED},
      {"http://h/get", "attachment; filename=\"\"", DATED},
      {"http://h/get", "inline", DATED},
      {"http://h/get", "", DATED},
      {"http://h/get", nullptr, DATED},
      {"http://h", nullptr, DATED},
      {"http://h/dir/", nullptr, DATED},
      // Names that would leave the folder or name it stay inside or fall back.
      {"http://h/%2E%2E", nullptr, DATED},
      {"http://h/get", "attachment; filename=\"..\"", DATED},
      {"http://h/get", "attachment; filename*=UTF-8''%2E", DATED},
      {"http://h/..%2F..%2Fetc%2Fpasswd.txt", nullptr, "....etcpasswd.txt"},
      {"http://h/get", "attachment; filename*=UTF-8''..%5C..%5Cevil.exe", "....evil.exe"},
      {"http://h/a%00b.txt", nullptr, "ab.txt"},
      {"http://h/%FF.bin", nullptr, "\xEF\xBF\xBD.bin"},
      // Direction and other hidden controls go; the ZWNJ of Persian stays.
      {"http://h/get", "attachment; filename*=UTF-8''photo%E2%80%AEgpj.exe", "photogpj.exe"},
      {"http://h/a%E2%80%AA%E2%80%AB%E2%80%AC%E2%80%AD%E2%80%AE%E2%81%A6%E2%81%A7%E2%81%A8%E2%81%A9b.txt",
       nullptr, "ab.txt"},
      {"http://h/%E2%80%8Eleft%E2%80%8F%D8%9C.txt", nullptr, "left.txt"},
      {"http://h/c1%C2%85%C2%9F%7Fdel.txt", nullptr, "c1del.txt"},
      {"http://h/%D9%85%DB%8C%E2%80%8C%D8%B1%D9%88%D9%85.mkv", nullptr, "می\u200Cروم.mkv"},
      {"http://h/get", "attachment; filename*=UTF-8''%E2%80%AE", DATED},
      // Names Windows cannot hold as they are.
      {"http://h/files/aux.txt", nullptr, "aux_.txt"},
      {"http://h/get", "attachment; filename=\"Con\"", "Con_"},
      {"http://h/get", "attachment; filename=\"name. \"", "name"},
      {"http://h/files/movie.mkv.", nullptr, "movie.mkv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.link) + " | " + (c.disposition ? c.disposition : "(no response)"));
    common::HttpResponse response;
    // An empty disposition means a response without the header, while nullptr means that no
    // response is passed at all; both have to end in the dated name for a link without a name.
    if (c.disposition && *c.disposition) response.headers.emplace_back("content-disposition", c.disposition);
    const std::string name = _guess_filename_from_url(c.link, c.disposition ? &response : nullptr);
    if (c.expected == DATED) {
      EXPECT_TRUE(is_dated(name)) << name;
    } else {
      EXPECT_EQ(name, c.expected);
    }
  }
}

// Names beyond 255 bytes are cut before the extension, never inside a character.
TEST(GuessFilenameTest, LongNamesAreCutKeepingTheExtension) {
  const std::string persian_letter = "\xD9\x81";  // two bytes
  std::string persian;
  for (int i = 0; i < 200; ++i) persian += persian_letter;
  // Worked against the limit of 255 bytes: .mkv leaves 251, an odd number, so two-byte letters
  // stop at 250, while .webm leaves exactly 250. Without an extension 254 is the last whole
  // letter. An extension too long to keep is cut like the rest, giving "a." and 253 more bytes.
  struct Case {
    const char* what;
    std::string name;
    std::string expected;
  } cases[] = {
      {"just at the limit", std::string(251, 'a') + ".mkv", std::string(251, 'a') + ".mkv"},
      {"ASCII", std::string(300, 'a') + ".mkv", std::string(251, 'a') + ".mkv"},
      {"two-byte letters", persian + ".mkv", persian.substr(0, 250) + ".mkv"},
      {"two-byte letters, even room", persian + ".webm", persian.substr(0, 250) + ".webm"},
      {"extension too long to keep", "a." + std::string(300, 'b'), "a." + std::string(253, 'b')},
      {"no extension", persian, persian.substr(0, 254)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    common::HttpResponse response;
    response.headers.emplace_back("content-disposition",
                                  "attachment; filename*=UTF-8''" + common::url_encode(c.name));
    // The name is tried as the link's last segment and from the header alone, to show that both
    // sources are cut alike. The name without an extension comes from the header in both rounds,
    // since such a segment is passed over.
    for (const auto& link : {"http://h/files/" + common::url_encode(c.name), std::string("http://h/get")}) {
      const std::string name = _guess_filename_from_url(link, &response);
      EXPECT_EQ(name, c.expected) << link;
      EXPECT_LE(name.size(), common::MAX_NAME_BYTES);
    }
  }
}

// Escapes already in the link stay, so an encoded link is not encoded twice. A percent sign counts
// as an escape only with two hex digits after it: in a%2.mkv a dot follows the 2, so the sign
// becomes %25 and the result is a%252.mkv. Reserved characters such as ? and & keep their meaning,
// and bytes beyond ASCII are encoded one by one.
TEST(DownloadLinkTest, WhatAUrlMayNotHoldIsPercentEncoded) {
  struct Case {
    const char* link;
    const char* expected;
  } cases[] = {
      {"http://h/files/movie one.mkv", "http://h/files/movie%20one.mkv"},
      {"http://h/files/movie%20one.mkv", "http://h/files/movie%20one.mkv"},
      {"http://h/files/%D9%81.mkv", "http://h/files/%D9%81.mkv"},
      {"http://h/files/\xD9\x81.mkv", "http://h/files/%D9%81.mkv"},
      {"http://h/100%.mkv", "http://h/100%25.mkv"},
      {"http://h/a%2.mkv", "http://h/a%252.mkv"},
      {"http://h/a\tb\x7F.bin", "http://h/a%09b%7F.bin"},
      {"http://h/get?name=a b&x=<\"{|}>^`\\", "http://h/get?name=a%20b&x=%3C%22%7B%7C%7D%3E%5E%60%5C"},
      {"http://h:8080/a/b.zip?x=1&y=2#part", "http://h:8080/a/b.zip?x=1&y=2#part"},
      {"http://user@h/a+b;c=d,e!$'()*.zip", "http://user@h/a+b;c=d,e!$'()*.zip"},
      {"http://h?q=a b", "http://h?q=a%20b"},
  };
  for (const auto& c : cases) EXPECT_EQ(url_for_request(c.link), c.expected) << c.link;
}

TEST(TitleFolderFileTest, OwnFilesAreKnownWhateverTheirCase) {
  TempDir plain, title;
  // This marker is the one difference between the two folders. Hidden names, desktop.ini and the
  // folder icons are known in both, but numbered .jpg posters, composites and .url shortcuts count
  // as own files only beside the marker, since elsewhere they may be ordinary downloads.
  test_support::write_text(title / ".imdb_id", "tt1000001");
  struct Case {
    const char* name;
    bool in_plain_folder;
    bool in_title_folder;
  } cases[] = {
      {".imdb_id", true, true},
      {".IMDB_ID", true, true},
      {".mode", true, true},
      {".hidden", true, true},
      {".directory", true, true},
      {"Desktop.INI", true, true},
      {"FolderIcon.ico", true, true},
      {"foldericon.jpg", true, true},
      {"Silent Harbor_1.jpg", false, true},
      {"Silent Harbor_1.JPG", false, true},
      {"composite_Silent Harbor_1.jpg", false, true},
      {"بندر خاموش - تیزر.url", false, true},
      {"Silent Harbor.mkv", false, false},
      {"Silent Harbor_1.mkv", false, false},
      {"desktop.ini.txt", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_title_folder_file(plain.path(), c.name), c.in_plain_folder);
    EXPECT_EQ(is_title_folder_file(title.path(), c.name), c.in_title_folder);
  }
}

// The list stays in step with the names the folder, icon and poster code write.
TEST(TitleFolderFileTest, ListFollowsTheNamesTheFolderCodeWrites) {
  TempDir title;
  test_support::write_text(title / std::string(folders::IMDB_ID_MARKER), "tt1000001");
  // Names cut to fit the file system keep the ends that tell them apart.
  std::string long_persian;
  while (long_persian.size() < 320) long_persian += "بندر ";
  // Built mostly with the constants and functions of the writing side, so a renamed marker or a
  // changed name pattern fails here instead of leaving that file open to replacement by a
  // download.
  const std::vector<std::string> own = {
      std::string(folders::IMDB_ID_MARKER),
      std::string(folders::MODE_MARKER),
      std::string(imaging::FOLDER_ICON_NAME),
      "foldericon.jpg",
      "desktop.ini",
      common::poster_file_name("Silent: Harbor", 1),
      common::composite_file_name(common::poster_file_name("Silent: Harbor", 1)),
      common::poster_file_name(std::string(320, 'S'), 2),
      common::composite_file_name(common::poster_file_name(std::string(320, 'S'), 1)),
      common::trailer_shortcut_name(long_persian)};
  for (const auto& name : own) EXPECT_TRUE(is_title_folder_file(title.path(), name)) << name;
  for (const auto* title_fa : {"بندر خاموش", long_persian.c_str()})
    imaging::save_trailer_urls({"https://www.youtube.com/watch?v=a"}, title.path(), title_fa);
  // The count guards the loop: if no shortcut were written, or the second title replaced the first
  // one's, the check inside would pass without having seen both.
  int shortcuts_seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(title.path())) {
    const auto name = common::path_utf8(entry.path().filename());
    if (name.size() > 4 && name.substr(name.size() - 4) == ".url") {
      ++shortcuts_seen;
      EXPECT_TRUE(is_title_folder_file(title.path(), name)) << name;
    }
  }
  EXPECT_EQ(shortcuts_seen, 2);
}

// The save path is a fallback and loses the blanks around it. With a last title folder at hand it
// has no say, even though it is valid too.
TEST(DownloadTargetTest, LastTitleFolderWinsOverSavePath) {
  EXPECT_EQ(download_target_folder(std::nullopt, "  /media/films \t"), std::filesystem::path("/media/films"));
  EXPECT_EQ(download_target_folder(std::filesystem::path("/media/films/Title"), "/media/films"),
            std::filesystem::path("/media/films/Title"));
}

using Recorder = test_support::DownloadRecorder;

// Sorted because the order of a directory listing is not specified. Hidden names are listed as
// well, so comparing the whole list also shows that no temporary is left.
std::vector<std::string> folder_names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(common::path_utf8(entry.path().filename()));
  std::sort(names.begin(), names.end());
  return names;
}

// Gives each test its own server, app data and target folder. The handler reads body_ and
// disposition_ when it answers, so a test sets them before it starts the download; changing them
// during a transfer would race with the server's thread.
class DirectDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::StandinOptions options;
    options.catalogue = catalogue_.path();
    server_ = std::make_unique<standin::StandinServer>(options);
    server_->get("/files/.*", [this](const httplib::Request& request, httplib::Response& response) {
      if (request.path == "/files/missing.bin") {
        response.status = 404;
        response.set_content("not here", "text/plain");
      } else if (request.path == "/files/stream") {
        // The first call, at offset 0, writes the whole body; the next finds the offset at the
        // body's size and ends the answer. A chunked answer announces no length, which makes this
        // the path for downloads of unknown size.
        response.set_chunked_content_provider("application/octet-stream",
                                              [this](std::size_t offset, httplib::DataSink& sink) {
                                                if (offset < body_.size())
                                                  sink.write(body_.data(), body_.size());
                                                else
                                                  sink.done();
                                                return true;
                                              });
      } else {
        response.set_content(body_, "application/octet-stream");
        // Set for this one path, so the other links must supply the name themselves or end up with
        // a dated one.
        if (request.path == "/files/get") response.set_header("Content-Disposition", disposition_);
      }
    });
    std::string error;
    ASSERT_TRUE(server_->start(&error)) << error;
  }

  std::string url(const std::string& path) const { return server_->base_url() + path; }

  ScopedAppData app_data_;
  TempDir catalogue_;
  TempDir folder_;
  std::unique_ptr<standin::StandinServer> server_;
  std::string body_ = std::string(200 * 1024, 'x');
  std::string disposition_ = "attachment; filename*=UTF-8''%D9%81%DB%8C%D9%84%D9%85.mkv";
};

TEST_F(DirectDownloadTest, StreamsIntoTheFolderWithOneShareLinePerPiece) {
  Recorder seen;
  const auto outcome = download_file_internal(url("/files/movie%20one.mkv"), folder_.path(), seen.reporter());
  ASSERT_TRUE(outcome.ok) << outcome.error;
  const auto file = folder_ / "movie one.mkv";
  EXPECT_EQ(outcome.file, file);
  EXPECT_EQ(read_text(file), body_);
  EXPECT_EQ(folder_names(folder_.path()), std::vector<std::string>{"movie one.mkv"});  // no temporary left

  // Paths and the link read left to right inside the Persian lines.
  const std::string folder = common::ltr_isolated(common::path_utf8(folder_.path()));
  const std::string shown_file = common::ltr_isolated(common::path_utf8(file));
  // The order matters as well as the text. The 200 KiB body is reported in steps of 64 KiB: 64 of
  // 200 is 32.0%, then come 64.0% and 96.0%, and the last 8 KiB make it 100.0%. Another body size
  // or step changes these lines.
  const std::vector<std::string> expected = {
      "در حال دانلود به این پوشه: " + folder,
      "📁 پوشه ذخیره: " + folder,
      "شروع دانلود: " + common::ltr_isolated(url("/files/movie%20one.mkv")),
      "دانلود داخلی: 32.0%",
      "دانلود داخلی: 64.0%",
      "دانلود داخلی: 96.0%",
      "دانلود داخلی: 100.0%",
      "دانلود داخلی کامل شد ✅",
      "دانلود کامل شد: " + shown_file,
  };
  EXPECT_EQ(seen.lines, expected);
  // The Recorder joins a box's title and text with a bar; the line break belongs to the text.
  EXPECT_EQ(seen.infos, std::vector<std::string>{"موفق|دانلود کامل شد:\n" + shown_file});
  EXPECT_TRUE(seen.errors.empty());
}

TEST_F(DirectDownloadTest, ServerNameAndReplacementOfAnEarlierFile) {
  Recorder first, second;
  ASSERT_TRUE(download_file_internal(url("/files/get"), folder_.path(), first.reporter()).ok);
  // Much shorter than the first body, so a file that was overwritten in place without being cut
  // would still show the old bytes at its end.
  body_ = "second version";
  const auto outcome = download_file_internal(url("/files/get"), folder_.path(), second.reporter());
  ASSERT_TRUE(outcome.ok) << outcome.error;
  EXPECT_EQ(folder_names(folder_.path()), std::vector<std::string>{"فیلم.mkv"});
  EXPECT_EQ(read_text(folder_ / "فیلم.mkv"), "second version");
}

TEST_F(DirectDownloadTest, UnknownSizeGivesNoShareLines) {
  Recorder seen;
  ASSERT_TRUE(download_file_internal(url("/files/stream"), folder_.path(), seen.reporter()).ok);
  // No share can be worked out without a total. The text searched for ends in a colon and a blank,
  // so the completion line, which starts with the same words, does not match.
  for (const auto& line : seen.lines) EXPECT_EQ(line.find("دانلود داخلی: "), std::string::npos) << line;
  const auto names = folder_names(folder_.path());
  ASSERT_EQ(names.size(), 1u);
  // The segment "stream" has no extension and the answer has no header with a name, which leaves
  // the date.
  EXPECT_TRUE(is_dated(names[0])) << names[0];
  EXPECT_EQ(read_text(folder_.path() / names[0]), body_);
}

// Downloads that nothing names never take each other's file, however close
// together they finish; named ones replace theirs (above).
TEST_F(DirectDownloadTest, NamelessDownloadsAtOnceKeepAFileEach) {
  constexpr int DOWNLOADS = 3;
  // One outcome and one recorder per thread, made beforehand, so the threads meet only at the
  // server, the app data and the folder, where the names are claimed.
  std::vector<DownloadOutcome> outcomes(DOWNLOADS);
  std::vector<Recorder> seen(DOWNLOADS);
  std::vector<std::thread> threads;
  for (int i = 0; i < DOWNLOADS; ++i)
    threads.emplace_back([&, i] {
      outcomes[i] = download_file_internal(url("/files/stream"), folder_.path(), seen[i].reporter());
    });
  for (auto& thread : threads) thread.join();
  for (const auto& outcome : outcomes) ASSERT_TRUE(outcome.ok) << outcome.error;
  const auto names = folder_names(folder_.path());
  ASSERT_EQ(names.size(), static_cast<std::size_t>(DOWNLOADS));
  for (const auto& name : names) {
    EXPECT_TRUE(is_dated(name)) << name;
    EXPECT_EQ(read_text(folder_.path() / name), body_) << name;
  }
  // And one after the other, as four runs in one second would.
  for (int i = 0; i < DOWNLOADS; ++i) {
    Recorder again;
    ASSERT_TRUE(download_file_internal(url("/files/stream"), folder_.path(), again.reporter()).ok);
  }
  // Three files from the threads and three from the runs in a row make six; a smaller count would
  // mean that one download replaced another's file.
  EXPECT_EQ(folder_names(folder_.path()).size(), static_cast<std::size_t>(2 * DOWNLOADS));
}

TEST_F(DirectDownloadTest, FailedTransfersLeaveNoFile) {
  // An empty error_start leaves the wording open, and the error then just has to be non-empty. The
  // 404 text is compared in full, as it is part of what the user is shown.
  struct Case {
    const char* what;
    std::string link;
    std::string error_start;
  } cases[] = {
      {"404", url("/files/missing.bin"), "404 Client Error for url: " + url("/files/missing.bin")},
      {"cut off", url("/files/cut.bin"), ""},
      {"refused", "http://127.0.0.1:1/files/a.bin", ""},
      {"dropped", url("/files/dropped.bin"), ""},
  };
  // Two ways of breaking off after a connection was made. The truncated body matters most: unless
  // the received size is held against the announced one, a partial file would pass for a complete
  // one.
  standin::Fault cut;
  cut.truncated_body = true;
  server_->set_fault("/files/cut.bin", cut);
  standin::Fault dropped;
  dropped.drop_connection = true;
  server_->set_fault("/files/dropped.bin", dropped);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Recorder seen;
    const auto outcome = download_file_internal(c.link, folder_.path(), seen.reporter());
    EXPECT_FALSE(outcome.ok);
    EXPECT_FALSE(outcome.error.empty());
    if (!c.error_start.empty()) {
      EXPECT_EQ(outcome.error, c.error_start);
    }
    EXPECT_EQ(seen.errors, std::vector<std::string>{"خطا|دانلود ناموفق بود:\n" + outcome.error});
    EXPECT_TRUE(seen.infos.empty());
    // The cases share one folder, so it has to be empty again after each of them, temporaries
    // included; otherwise a leftover would also fail the cases that follow.
    EXPECT_TRUE(folder_names(folder_.path()).empty());
    for (const auto& line : seen.lines) EXPECT_EQ(line.find("100.0%"), std::string::npos);
    // The log gathers the lines of the earlier cases too, hence a search for this error and not a
    // comparison of the whole text.
    EXPECT_NE(read_text(app_data_ / "orvanta.log").find("ERROR - خطا در دانلود داخلی: " + outcome.error),
              std::string::npos);
  }
}

// The user's proxy from the settings carries the download: with its
// credentials the file arrives, with a wrong password nothing does.
TEST_F(DirectDownloadTest, GoesThroughTheConfiguredProxy) {
  std::string skip_reason;
  auto proxy = test_support::ProxyProcess::tinyproxy("user", "secret", skip_reason);
  // Without a proxy to run there is nothing to test, so the test is skipped with the reason and
  // not failed.
  if (!proxy) GTEST_SKIP() << skip_reason;
  for (const char* password : {"secret", "wrong"}) {
    SCOPED_TRACE(password);
    // The download call takes no proxy, so the settings have to be saved before it. The password
    // is part of the file name, which keeps the file of the first round from being mistaken for
    // one of the second.
    settings::save_user_settings(proxy->user_settings("http", "user", password));
    Recorder seen;
    const std::string name = std::string("via-") + password + ".bin";
    const auto outcome = download_file_internal(url("/files/" + name), folder_.path(), seen.reporter());
    EXPECT_EQ(outcome.ok, std::string(password) == "secret") << outcome.error;
    EXPECT_EQ(std::filesystem::exists(folder_ / name), outcome.ok);
  }
}

// A complete file of the same name from before stays as it was when the new
// transfer breaks off: the broken body never takes its name.
TEST_F(DirectDownloadTest, ABrokenTransferLeavesAnEarlierFileWhole) {
  for (const auto& [path, fault] :
       {std::pair{"/files/cut.bin", "truncate"}, std::pair{"/files/drop.bin", "drop"}}) {
    SCOPED_TRACE(fault);
    // The earlier file has the very name the link leads to, so a transfer that wrote straight to
    // its target would already have destroyed it when the fault strikes.
    const auto earlier = folder_ / std::filesystem::path(path).filename();
    test_support::write_text(earlier, "the earlier, whole file");
    server_->set_fault(path, *standin::parse_fault(fault));
    Recorder seen;
    EXPECT_FALSE(download_file_internal(url(path), folder_.path(), seen.reporter()).ok);
    EXPECT_EQ(read_text(earlier), "the earlier, whole file");
    EXPECT_EQ(folder_names(folder_.path()), std::vector<std::string>{common::path_utf8(earlier.filename())});
    // Cleared so that the exact folder listing of the next round again starts from an empty
    // folder.
    std::filesystem::remove(earlier);
  }
}

// The reports only grow and end at the whole size, known from the headers
// or, for a body without one, from the file.
TEST_F(DirectDownloadTest, TransferReportsGrowToTheTotal) {
  for (const char* path : {"/files/sized.bin", "/files/stream"}) {
    SCOPED_TRACE(path);
    std::vector<DownloadProgress> reports;
    std::vector<std::string> started;
    Recorder seen;
    auto reporter = seen.reporter();
    // These callbacks are added to the recorder's reporter, so lines and boxes still go to seen
    // while names and reports are collected here.
    reporter.started = [&](const std::string& name) { started.push_back(name); };
    reporter.transfer = [&](const DownloadProgress& progress) { reports.push_back(progress); };
    const auto outcome = download_file_internal(url(path), folder_.path(), reporter);
    ASSERT_TRUE(outcome.ok) << outcome.error;
    ASSERT_EQ(started.size(), 1u);
    // The name of the stream is dated and depends on the clock, so just the sized file's name can
    // be given in advance.
    if (std::string(path) == "/files/sized.bin") {
      EXPECT_EQ(started.front(), "sized.bin");
    }
    // With fewer than two reports the loop below would compare nothing and the test would pass
    // without checking growth.
    ASSERT_GE(reports.size(), 2u);
    for (std::size_t i = 1; i < reports.size(); ++i) {
      EXPECT_GE(reports[i].received, reports[i - 1].received) << i;
      EXPECT_GE(reports[i].bytes_per_second, 0.0);
    }
    EXPECT_EQ(reports.back().received, body_.size());
    EXPECT_EQ(reports.back().total, body_.size());
    std::filesystem::remove(outcome.file);
  }
}

// Cancel while the body trickles in: the transfer stops, neither the file
// nor its temporary stays, the log says so and no box is shown. The body
// would take hours, so the test only ends because the transfer is cut.
TEST_F(DirectDownloadTest, CancelMidTransferLeavesNoFileAndNoBox) {
  // 4 << 20 is 4,194,304 bytes, so a cancel soon after the first 64 falls far from the end of the
  // body.
  body_ = std::string(4 << 20, 'x');
  server_->set_fault("/files/slow.bin", *standin::parse_fault("trickle=5"));
  std::stop_source stop;
  std::uint64_t received_at_cancel = 0;
  Recorder seen;
  auto reporter = seen.reporter();
  reporter.cancel = stop.get_token();
  reporter.transfer = [&](const DownloadProgress& progress) {
    // Asking stop_requested first keeps the count of the moment of the cancel; a report that still
    // comes in after it must not replace the value checked below.
    if (progress.received >= 64 && !stop.stop_requested()) {
      received_at_cancel = progress.received;
      stop.request_stop();
    }
  };
  const auto outcome = download_file_internal(url("/files/slow.bin"), folder_.path(), reporter);
  EXPECT_FALSE(outcome.ok);
  EXPECT_TRUE(outcome.cancelled);
  // A cancel is neither a success nor an error: ok is false but the error text stays empty, so a
  // caller has to look at cancelled before it treats the outcome as a failure.
  EXPECT_TRUE(outcome.error.empty());
  EXPECT_GE(received_at_cancel, 64u) << "cancelled mid-transfer, not before it";
  EXPECT_TRUE(folder_names(folder_.path()).empty());
  EXPECT_TRUE(seen.errors.empty());
  EXPECT_TRUE(seen.infos.empty());
  ASSERT_FALSE(seen.lines.empty());
  EXPECT_EQ(seen.lines.back(), CANCELLED_LINE);
  const std::string log = read_text(app_data_ / "orvanta.log");
  EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
  EXPECT_NE(log.find("INFO - دانلود داخلی لغو شد"), std::string::npos) << log;
}

// A server that keeps the answer back holds the transfer no longer than the
// cancel: without it the wait would end only at the 30-second time-out, with
// an error box.
TEST_F(DirectDownloadTest, CancelWhileTheServerIsSilentStopsTheWait) {
  server_->set_fault("/files/late.bin", *standin::parse_fault("delay=120000"));
  std::stop_source stop;
  Recorder seen;
  auto reporter = seen.reporter();
  reporter.cancel = stop.get_token();
  // Once the server holds the request.
  reporter.transfer = [&](const DownloadProgress&) {
    // The transfer callback is also called while no byte of the body has arrived, and this is what
    // lets the cancel through here. Waiting for the entry in the request log makes sure that the
    // connection stands and the answer is what is missing.
    if (!server_->request_log().empty()) stop.request_stop();
  };
  const auto outcome = download_file_internal(url("/files/late.bin"), folder_.path(), reporter);
  EXPECT_TRUE(outcome.cancelled);
  // A single request shows that the cancelled wait was not taken for a failure to be tried again.
  EXPECT_EQ(server_->request_log(), std::vector<std::string>{"GET /files/late.bin"});
  EXPECT_TRUE(seen.errors.empty());
  EXPECT_TRUE(folder_names(folder_.path()).empty());
  ASSERT_FALSE(seen.lines.empty());
  EXPECT_EQ(seen.lines.back(), CANCELLED_LINE);
}

// A cancel that comes as the last bytes arrive still counts: nothing is saved.
TEST_F(DirectDownloadTest, CancelAfterTheLastByteSavesNothing) {
  std::stop_source stop;
  Recorder seen;
  auto reporter = seen.reporter();
  reporter.cancel = stop.get_token();
  reporter.transfer = [&](const DownloadProgress& progress) {
    // The test for a total above zero leaves out reports made before the size is known, when
    // received and total could both be 0 and so look like the end.
    if (progress.total > 0 && progress.received == progress.total) stop.request_stop();
  };
  const auto outcome = download_file_internal(url("/files/last.bin"), folder_.path(), reporter);
  // This needs a look at the token between the last byte and the final name. Without it the
  // complete temporary would still become a file after the user cancelled.
  EXPECT_TRUE(outcome.cancelled);
  EXPECT_TRUE(folder_names(folder_.path()).empty());
  EXPECT_TRUE(seen.infos.empty());
  EXPECT_TRUE(seen.errors.empty());
}

TEST_F(DirectDownloadTest, StoppingFromTheProgressCallbackLeavesNoFile) {
  Recorder seen;
  auto reporter = seen.reporter();
  // Returning false is a second way to stop, without a stop token. The temporary has to go on this
  // way out as well.
  reporter.progress = [](std::uint64_t, std::uint64_t, const std::string&) { return false; };
  EXPECT_FALSE(download_file_internal(url("/files/a.bin"), folder_.path(), reporter).ok);
  EXPECT_TRUE(folder_names(folder_.path()).empty());
}

TEST_F(DirectDownloadTest, InputErrorsAreReportedBeforeAnythingElse) {
  // Serves as a destination that exists but is not a folder, and as the one entry the folder may
  // still hold at the end.
  test_support::write_text(folder_ / "a file", "x");
  struct Case {
    std::string link;
    std::filesystem::path destination;
    std::string error;
  } cases[] = {
      {"  ", folder_.path(), "خطا|لطفاً آدرس دانلود را وارد کنید."},
      {"\u00a0\u2003", folder_.path(), "خطا|لطفاً آدرس دانلود را وارد کنید."},  // blanks a user sees as none
      {url("/files/a.bin"), "", "خطا|مسیر ذخیره معتبر نیست."},
      {url("/files/a.bin"), folder_ / "a file", "خطا|مسیر ذخیره معتبر نیست."},
      {url("/files/a.bin"), folder_ / "missing", "خطا|مسیر ذخیره معتبر نیست."},
  };
  for (const auto& c : cases) {
    Recorder seen;
    EXPECT_FALSE(download_file_internal(c.link, c.destination, seen.reporter()).ok);
    EXPECT_EQ(seen.errors, std::vector<std::string>{c.error});
    // No line here and no request below show that the input is checked before the opening lines
    // are written and before the network is touched.
    EXPECT_TRUE(seen.lines.empty());
  }
  EXPECT_EQ(server_->requests_total(), 0u);
  EXPECT_EQ(folder_names(folder_.path()), std::vector<std::string>{"a file"});
}

TEST_F(DirectDownloadTest, ARawSpaceInTheLinkIsSent) {
  Recorder seen;
  const auto outcome = download_file_internal(url("/files/movie two.mkv"), folder_.path(), seen.reporter());
  ASSERT_TRUE(outcome.ok) << outcome.error;
  // The blank travels as %20 but is decoded again for the file name, so the folder and the request
  // log show two forms of one link.
  EXPECT_EQ(folder_names(folder_.path()), std::vector<std::string>{"movie two.mkv"});
  EXPECT_EQ(server_->request_log(), std::vector<std::string>{"GET /files/movie%20two.mkv"});
}

// A name of the title folder's own from the link or the server never
// replaces that file: the download takes the dated name.
TEST_F(DirectDownloadTest, TheTitleFoldersOwnFilesAreNeverReplaced) {
  // The marker has to be there first: without it Film_1.jpg would count as an ordinary name and
  // the download would replace the poster.
  test_support::write_text(folder_ / ".imdb_id", "tt1000001");
  test_support::write_text(folder_ / "desktop.ini", "[.ShellClassInfo]");
  test_support::write_text(folder_ / "Film_1.jpg", "poster");
  struct Case {
    const char* what;
    std::string path;
    std::string disposition;
  } cases[] = {
      {"marker from the link", "/files/.imdb_id", ""},
      {"shell file from the server, other case", "/files/get", "attachment; filename=\"DESKTOP.ini\""},
      {"poster from the link", "/files/Film_1.jpg", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Matters for /files/get alone; the handler sends no such header for the other two links,
    // which carry the name themselves.
    disposition_ = c.disposition;
    Recorder seen;
    const auto outcome = download_file_internal(url(c.path), folder_.path(), seen.reporter());
    ASSERT_TRUE(outcome.ok) << outcome.error;
    // The download still succeeds. A protected name changes where the body goes, not whether it is
    // kept.
    EXPECT_TRUE(is_dated(common::path_utf8(outcome.file.filename()))) << common::path_utf8(outcome.file);
    EXPECT_EQ(read_text(outcome.file), body_);
    std::filesystem::remove(outcome.file);
  }
  EXPECT_EQ(read_text(folder_ / ".imdb_id"), "tt1000001");
  // On a file system that ignores letter case DESKTOP.ini is this very file, which is why the
  // check of the name has to ignore case too.
  EXPECT_EQ(read_text(folder_ / "desktop.ini"), "[.ShellClassInfo]");
  EXPECT_EQ(read_text(folder_ / "Film_1.jpg"), "poster");
}

// The next download clears what an interrupted one left, and only that: not
// a recent file, not one a download still writes (locked), not other names.
TEST_F(DirectDownloadTest, StaleTemporariesOfInterruptedDownloadsAreRemoved) {
  const auto old_time = std::filesystem::file_time_type::clock::now() - std::chrono::hours(2);
  // Each name stands for one rule. The first is old and fits the pattern, so it goes. The second
  // fits but was just written, the third is old but in use, the fourth has another prefix and the
  // fifth lacks the leading dot, so these four stay.
  const std::vector<std::string> names = {".download.0123456789ab.tmp", ".download.00000000ffff.tmp",
                                          ".download.aaaaaaaaaaaa.tmp", ".poster.0123456789ab.tmp",
                                          "download.0123456789ab.tmp"};
  for (const auto& name : names) {
    test_support::write_text(folder_ / name, "partial");
    if (name != ".download.00000000ffff.tmp") std::filesystem::last_write_time(folder_ / name, old_time);
  }
  // Another download's file, still open (and on POSIX locked) by it.
  const auto busy = folder_ / ".download.aaaaaaaaaaaa.tmp";
#ifndef _WIN32
  const int writer = ::open(busy.c_str(), O_RDWR);
  ASSERT_GE(writer, 0);
  // A flock lock belongs to the open file and not to the process, so it also holds against the
  // download below, which opens the file anew in this same process. LOCK_NB makes the test fail at
  // once instead of hanging if the lock cannot be had.
  ASSERT_EQ(::flock(writer, LOCK_EX | LOCK_NB), 0);
#else
  // On Windows the open stream is enough, since it keeps the file from being deleted while it
  // lives.
  auto writer = std::make_unique<std::ofstream>(busy, std::ios::app);
#endif

  Recorder seen;
  ASSERT_TRUE(download_file_internal(url("/files/new.bin"), folder_.path(), seen.reporter()).ok);
#ifndef _WIN32
  ::close(writer);
#else
  writer.reset();
#endif
  EXPECT_EQ(folder_names(folder_.path()),
            (std::vector<std::string>{".download.00000000ffff.tmp", ".download.aaaaaaaaaaaa.tmp",
                                      ".poster.0123456789ab.tmp", "download.0123456789ab.tmp", "new.bin"}));
  // Unlocked and old now, it goes too.
  EXPECT_EQ(remove_stale_temporaries(folder_.path()), 1);
}

// Over HTTPS the server's certificate is checked: trusted, the file arrives;
// not trusted, the download fails and leaves nothing.
TEST(DirectDownloadTlsTest, CertificateIsVerified) {
  for (const bool trusted : {true, false}) {
    SCOPED_TRACE(trusted ? "trusted" : "not trusted");
    // Made anew in each round, so nothing the trusted round stored in app data can help the other
    // one through.
    ScopedAppData app_data;
    test_support::StandinFixtureOptions options;
    options.tls = true;
    // Trust is the one setting that differs between the rounds, so a failure in the second comes
    // from the check of the certificate and not from the server or the link.
    options.trust_certificate = trusted;
    test_support::StandinFixture standin(options);
    TempDir folder;
    Recorder seen;
    const auto outcome =
        download_file_internal(standin.base_url() + "/t/p/w500/fa1.jpg", folder.path(), seen.reporter());
    EXPECT_EQ(outcome.ok, trusted) << outcome.error;
    if (trusted) {
      // Compared with the image in the catalogue the server answers from, to show that the bytes
      // came through TLS unchanged.
      EXPECT_EQ(read_text(folder / "fa1.jpg"),
                read_text(test_support::standin_test_catalogue() / "images" / "fa1.jpg"));
    } else {
      EXPECT_TRUE(folder_names(folder.path()).empty());
    }
  }
}

}  // namespace
}  // namespace vidorel::downloads
