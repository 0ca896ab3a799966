#include "common/web_address.h"

#include <string>

#include "common/install_config.h"
#include "common/text.h"

namespace vidorel::common {

bool is_web_address(std::string_view text) {
  for (const unsigned char c : text)
    if (c <= 0x20 || c == 0x7f) return false;
  const std::string lowered = ascii_lower(text);
  if (lowered.rfind("http://", 0) != 0 && lowered.rfind("https://", 0) != 0) return false;
  return !url_host(std::string(text)).empty();
}

}  // namespace vidorel::common
