/*
 * Runs a table of strings through is_web_address and expects http and https addresses with a host
 * to be accepted, whatever the letter case of the scheme, and the rest to be refused.
 */
#include "common/web_address.h"

#include <gtest/gtest.h>

namespace vidorel::common {
namespace {

TEST(WebAddressTest, OnlyHttpAndHttpsAddressesWithAHostAreOpened) {
  struct Case {
    const char* text;
    bool opened;
  };
  // A leading blank, an inner blank and a trailing newline all lead to refusal, so the text is
  // judged as it stands and not trimmed first.
  const Case cases[] = {
      {"https://t.me/YourChannelHere", true},
      {"http://127.0.0.1:8080/vidorel", true},
      {"HTTPS://Example.org/a?b=c#d", true},
      {"https://user@example.org/", true},
      {"https://[::1]/", true},
      {"", false},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"ftp://x", false},
      {"https://", false},
      {"https:///path", false},
      {"t.me/channel", false},
      {"https://exa mple.org/", false},
      {"https://example.org/\n", false},
      {" https://example.org/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_web_address(c.text), c.opened) << '"' << c.text << '"';
}

}  // namespace
}  // namespace vidorel::common
