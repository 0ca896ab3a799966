/*
 * Checks the text rules for starting programs and opening addresses on Windows. One table pins the
 * quoting of single arguments, the next test joins them into a command line, and the last decides
 * which addresses may be opened. The functions take and return plain strings, so nothing is
 * started.
 */
#include "platform/launch_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vidorel::platform {
namespace {

struct QuotingCase {
  std::string argument;
  std::string quoted;
};

// What the Microsoft runtime's argv parser needs to give each argument back.
const std::vector<QuotingCase> QUOTING_CASES = {
    {"plain", "plain"},
    {"", "\"\""},
    {"two words", "\"two words\""},
    {"tab\there", "\"tab\there\""},
    {"say \"hi\"", "\"say \\\"hi\\\"\""},
    {"\"", "\"\\\"\""},
    {"C:\\folder\\", "C:\\folder\\"},
    {"C:\\my folder\\", "\"C:\\my folder\\\\\""},
    {"a\\\\\"b", "\"a\\\\\\\\\\\"b\""},
    {"\\\\server\\share", "\\\\server\\share"},
    {"\\\\ \\", "\"\\\\ \\\\\""},
    {"فیلم‌ها", "فیلم‌ها"},
    {"پوشه من\\", "\"پوشه من\\\\\""},
};

TEST(QuoteWindowsArgument, GivesEachArgumentBackThroughTheRuntimeRules) {
  for (const auto& c : QUOTING_CASES) EXPECT_EQ(quote_windows_argument(c.argument), c.quoted) << c.argument;
}

// The program is quoted even without a blank in its path, and an empty argument becomes "" so that
// it keeps its place.
TEST(WindowsCommandLine, QuotesTheProgramAndSeparatesArgumentsByOneBlank) {
  EXPECT_EQ(windows_command_line("C:\\Program Files\\IDM\\IDMan.exe", {"/d", "https://x.org/a b", "", "/n"}),
            "\"C:\\Program Files\\IDM\\IDMan.exe\" /d \"https://x.org/a b\" \"\" /n");
  EXPECT_EQ(windows_command_line("C:\\app.exe", {}), "\"C:\\app.exe\"");
}

struct UrlCase {
  std::string url;
  bool openable;
};

TEST(IsOpenableUrl, AcceptsOnlyHttpAndHttpsAddressesWithAHost) {
  const std::vector<UrlCase> cases = {
      {"https://www.themoviedb.org/movie/550", true},
      {"http://example.com", true},
      {"HTTPS://Example.com/path?q=1#top", true},
      {"https://user@host.example:8443/", true},
      {"http://[::1]:8080/", true},
      {"file:///C:/Windows/System32/calc.exe", false},
      {"FILE://server/share", false},
      {"javascript:alert(1)", false},
      {"javascript://example.com/%0Aalert(1)", false},
      {"mailto:someone@example.com", false},
      {"ftp://example.com/file", false},
      {"http:example.com", false},
      {"http://", false},
      {"https:///path", false},
      {"https://:443/", false},
      {"http://exa mple.com", false},
      {"http://example.com/\n--flag", false},
      {"http://example.com/\"", false},
      {"C:\\Users", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_openable_url(c.url), c.openable) << c.url;
}

}  // namespace
}  // namespace vidorel::platform
