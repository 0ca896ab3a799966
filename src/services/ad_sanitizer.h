#pragma once

#include <string>
#include <string_view>

namespace vidorel::services {

// Reduces an HTML fragment from outside to what the advertisement label may
// render: p, b, strong, i, em, br, and a with an http or https href (its only
// attribute). Other tags are dropped and their text kept, except script-like
// elements, which go with their content; comments and other markup go too.
// The result is balanced and every text is escaped.
std::string sanitize_ad_html(std::string_view html);

// Whether an href may stay: after entity decoding, an absolute http(s)
// address with no white space or control characters.
bool is_safe_link(std::string_view decoded_href);

}  // namespace vidorel::services
