#include "services/advertisement.h"

#include <chrono>

#include "common/http_client.h"
#include "common/install_config.h"
#include "common/text.h"
#include "services/ad_sanitizer.h"
#include "services/publisher_calls.h"
#include "services/update_check.h"

namespace vidorel::services {
namespace {

constexpr auto AD_TIMEOUT = std::chrono::seconds(5);

std::string escape_text(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '"')
      out += "&quot;";
    else
      out += c;
  }
  return out;
}

// Whether markup leaves anything to see besides tags and white space.
bool has_visible_text(const std::string& html) {
  // Meant for sanitized markup, where angle brackets in text and addresses are already encoded, so
  // each '<' here opens a tag.
  bool in_tag = false;
  for (char c : html) {
    if (c == '<')
      in_tag = true;
    else if (c == '>')
      in_tag = false;
    else if (!in_tag && c != ' ' && c != '\n' && c != '\r' && c != '\t')
      return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> fetch_advertisement() {
  const std::string url = publisher_service_url("/api/get_ad.php");
  if (url.empty()) return std::nullopt;
  auto request = publisher_request("GET", url, AD_TIMEOUT);
  request.max_body_bytes = 256 * 1024;
  const auto response = common::http_request(request);
  if (!response.answered() || response.status != 200) return std::nullopt;
  auto fragment = common::trim(response.body);
  if (fragment.empty()) return std::nullopt;
  return fragment;
}

std::string builtin_advertisement_fragment() {
  std::string html = "<p><b>Vidorel</b> – مدیریت فیلم با لینک IMDb";
  const std::string page = download_page_url();
  // This fragment does not pass through the sanitizer, so the configured values are escaped as
  // they are inserted.
  if (!page.empty())
    html += "<br><a href=\"" + escape_text(page) + "\">دانلود از " +
            escape_text(common::install_config().publisher_site_host()) + "</a>";
  return html + "</p>";
}

std::string load_advertisement_html() {
  if (auto fetched = fetch_advertisement()) {
    std::string safe = sanitize_ad_html(*fetched);
    // An answer such as "<p><br></p>" survives sanitizing but shows nothing, so the built-in
    // fragment is used instead.
    if (has_visible_text(safe)) return safe;
  }
  return builtin_advertisement_fragment();
}

std::string plain_advertisement_text() {
  const std::string host = common::install_config().publisher_site_host();
  return host.empty() ? std::string("Vidorel") : "Vidorel – " + host;
}

}  // namespace vidorel::services
