/*
 * Checks how the install configuration is read from a JSON file, overridden from the environment
 * and described without its key. Each load gets its own temporary folder and file. A load gives
 * either a config or an error text, and the failing cases also check that the text points to the
 * place to mend.
 */
#include "common/install_config.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "temp_dir.h"

namespace vidorel::common {
namespace {

using test_support::TempDir;
using test_support::write_text;

TEST(InstallConfig, ValidationNamesTheKey) {
  struct Case {
    const char* json;
    const char* error_part;  // nullptr: accepted
  } cases[] = {
      {R"({})", nullptr},
      {R"({"tmdb_api_base": "http://127.0.0.1:8080", "publisher_site": "http://localhost:9/"})", nullptr},
      {R"({"tmdb_api_base": "http://[::1]:8080"})", nullptr},
      {R"({"tmdb_api_base": "https://api.example.org"})", nullptr},
      {R"({"tmdb_api_base": "http://api.example.org"})", "tmdb_api_base"},
      {R"({"publisher_service": "http://10.0.0.1"})", "publisher_service"},
      {R"({"tmdb_image_base": "ftp://127.0.0.1"})", "tmdb_image_base"},
      {R"({"translate_base": "http://127.0.0.1.evil.example"})", "translate_base"},
      {R"({"tmdb_api_key": "0123456789ABCDEF0123456789abcdef"})", "tmdb_api_key"},
      {R"({"tmdb_api_key": "0123456789abcdef"})", "tmdb_api_key"},
      {R"({"tmdb_api_key": 12})", "tmdb_api_key"},
      {"{\n  \"tmdb_api_key\": \"x\",\n  oops\n}", "line 3"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    write_text(dir / "vidorel.json", c.json);
    auto result = load_install_config(dir / "vidorel.json");
    if (!c.error_part) {
      EXPECT_TRUE(result.config) << c.json << ": " << result.error;
    } else {
      EXPECT_FALSE(result.config) << c.json;
      EXPECT_NE(result.error.find(c.error_part), std::string::npos) << result.error;
    }
  }
}

TEST(InstallConfig, EnvironmentOverridesTheFileAndTrailingSlashesGo) {
  TempDir dir;
  write_text(dir / "vidorel.json",
             R"({"tmdb_api_base": "https://a.example/", "publisher_site": "https://site.example"})");
  ::setenv("VIDOREL_TMDB_API_BASE", "http://127.0.0.1:1234/", 1);
  // The variable must be set during the load and is removed before the first assertion, since a
  // failing ASSERT returns at once and would leave it set for later tests.
  auto result = load_install_config(dir / "vidorel.json");
  ::unsetenv("VIDOREL_TMDB_API_BASE");
  ASSERT_TRUE(result.config) << result.error;
  // The slash is cut from the environment's value too, not just from values in the file.
  EXPECT_EQ(result.config->tmdb_api_base, "http://127.0.0.1:1234");
  EXPECT_EQ(result.config->publisher_site_host(), "site.example");
}

TEST(InstallConfig, DescriptionMasksTheKey) {
  InstallConfig config;
  config.tmdb_api_key = "0123456789abcdef0123456789abcdef";
  const auto text = describe_install_config(config).dump();
  EXPECT_EQ(text.find(config.tmdb_api_key), std::string::npos);
  EXPECT_NE(text.find("****"), std::string::npos);
}

}  // namespace
}  // namespace vidorel::common
