#pragma once

#include <string_view>

namespace vidorel::common {

// Whether a text may be handed to the browser: an http or https address with
// a host, without blanks or control characters. Links come from settings, the
// publisher's messages and its advertisement; anything else (javascript:,
// file:, ftp:, a bare word) is never opened.
bool is_web_address(std::string_view text);

}  // namespace vidorel::common
