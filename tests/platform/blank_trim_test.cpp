#include "platform/blank_trim.h"

#include <gtest/gtest.h>

#include <string>

namespace vidorel::platform {
namespace {

TEST(PlatformTrim, DropsAsciiBlanksAtBothEndsOnly) {
  const struct {
    std::string text;
    std::string trimmed;
  } cases[] = {
      {"", ""},
      {" \t\r\n\f\v", ""},
      {"BFEBFBFF000906EA  \r", "BFEBFBFF000906EA"},
      {"\n  a b\tc \n", "a b\tc"},
      {"x", "x"},
      // A no-break space is not an ASCII blank; system files are read as bytes.
      {"\xC2\xA0id\xC2\xA0", "\xC2\xA0id\xC2\xA0"},
  };
  for (const auto& c : cases) EXPECT_EQ(trim(c.text), c.trimmed) << '"' << c.text << '"';
}

}  // namespace
}  // namespace vidorel::platform
