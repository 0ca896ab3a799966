/*
 * Downloads from a local HTTP server and checks what the download command prints, leaves on disk
 * and returns. The fixture starts the server before each test and gives it one route for
 * everything under /files/; the tests build their links from its base address. The command runs
 * in-process, with a flag that tells it whether its output counts as a terminal.
 */
#include "cli/download_command.h"

#include <gtest/gtest.h>

#include <sstream>

#include "command_runner.h"
#include "standin_server.h"
#include "temp_dir.h"

namespace vidorel::cli {
namespace {

CommandRun run(const std::vector<std::string>& args, bool interactive) {
  return run_command<DownloadCommand>(args, "", interactive);
}

class DownloadCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::StandinOptions options;
    options.catalogue = catalogue_.path();
    server_ = std::make_unique<standin::StandinServer>(options);
    // A single name answers 404; any other path under /files/ gets the same 100 KiB body, whatever
    // its name.
    server_->get("/files/.*", [](const httplib::Request& request, httplib::Response& response) {
      if (request.path == "/files/missing.bin") {
        response.status = 404;
        return;
      }
      response.set_content(std::string(100 * 1024, 'v'), "video/x-matroska");
    });
    std::string error;
    ASSERT_TRUE(server_->start(&error)) << error;
  }

  test_support::ScopedAppData app_data_;
  test_support::TempDir catalogue_;
  test_support::TempDir folder_;
  // Declared last, so it is destroyed first, while the catalogue folder it was given still exists.
  std::unique_ptr<standin::StandinServer> server_;
};

TEST_F(DownloadCommandTest, ProgressLineOnlyOnATerminal) {
  const std::string link = server_->base_url() + "/files/film.mkv";
  const CommandRun terminal = run({link, "--dir", folder_.path().string()}, true);
  EXPECT_EQ(terminal.code, 0) << terminal.err;
  // The body has 102400 bytes, and 65536 of them are 64.0%, so exactly two draws are expected: one
  // after 64 KiB and one at the end. Each starts with a carriage return to overwrite the one
  // before.
  EXPECT_NE(terminal.out.find("\rدانلود داخلی: 64.0%\rدانلود داخلی: 100.0%\n"), std::string::npos)
      << terminal.out;
  EXPECT_EQ(std::filesystem::file_size(folder_ / "film.mkv"), 100u * 1024);

  // The same link into the same folder again: the path reported is still film.mkv, though that
  // file already exists.
  const CommandRun kept = run({link, "--dir", folder_.path().string()}, false);
  EXPECT_EQ(kept.code, 0);
  EXPECT_EQ(kept.out.find("دانلود داخلی: "), std::string::npos);
  EXPECT_NE(kept.out.find("دانلود کامل شد:\n" + (folder_ / "film.mkv").string()), std::string::npos);
}

TEST_F(DownloadCommandTest, FailuresAndUsage) {
  const CommandRun missing =
      run({server_->base_url() + "/files/missing.bin", "--dir", folder_.path().string()}, false);
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(missing.err.rfind("خطا: دانلود ناموفق بود:\n404 Client Error", 0), 0u) << missing.err;
  // A failed download must not leave an empty or partial file behind.
  EXPECT_TRUE(std::filesystem::is_empty(folder_.path()));

  EXPECT_EQ(run({server_->base_url() + "/files/a.bin", "--dir", (folder_ / "nowhere").string()}, false).code,
            1);
  // Wrong arguments end with 2, while a download that was tried and failed ends with 1.
  EXPECT_EQ(run({}, false).code, 2);
  EXPECT_EQ(run({"a", "b"}, false).code, 2);
  EXPECT_EQ(run({"a", "--what"}, false).code, 2);
}

}  // namespace
}  // namespace vidorel::cli
