#include "settings/proxy_settings.h"

#include <curl/curl.h>

#include <mutex>

#include "common/log.h"
#include "i18n/translations.h"
#include "settings/settings_store.h"

namespace vidorel::settings {
namespace {

std::mutex presenter_mutex;
std::function<bool(const std::string&, const std::string&)> warning_presenter;
std::optional<bool> socks_support_override;

// The user's proxy from the settings, or nothing; gives the SOCKS warning.
std::optional<ProxyConfig> configured_proxy(bool show_message) {
  const Json settings = load_user_settings();
  if (!truthy(settings.value("enable_proxy", Json(false)))) return std::nullopt;
  ProxyConfig proxy{setting_text(settings, "proxy_type", "socks5"), setting_text(settings, "proxy_host"),
                    setting_text(settings, "proxy_port"), setting_text(settings, "proxy_username"),
                    setting_text(settings, "proxy_password")};
  if (proxy.host.empty() || proxy.port.empty()) return std::nullopt;
  // The prefix test covers "socks5" as well as "socks5h" or "socks4"; an "http" proxy skips the
  // check.
  if (proxy.type.rfind("socks", 0) == 0 && !check_socks_support()) {
    bool shown = false;
    if (show_message) {
      // The lock is held while the presenter runs, so a presenter must not call
      // set_warning_presenter: the mutex is not recursive.
      std::lock_guard lock(presenter_mutex);
      if (warning_presenter) shown = warning_presenter(i18n::t("warning"), i18n::t("socks_required"));
    }
    if (!shown) common::log_warning(i18n::t("socks_required"));
    return std::nullopt;
  }
  return proxy;
}

}  // namespace

ProxyEntryProblem proxy_entry_problem(bool enabled, std::string_view host, std::string_view port) {
  if (!enabled) return ProxyEntryProblem::none;
  if (host.empty()) return ProxyEntryProblem::missing_host;
  // Without the cast, a signed char would make the bytes of non-ASCII letters negative and refuse
  // them as blanks.
  for (const char c : host)
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return ProxyEntryProblem::bad_host;
  if (port.empty()) return ProxyEntryProblem::bad_port;
  long value = 0;
  for (const char c : port) {
    if (c < '0' || c > '9') return ProxyEntryProblem::bad_port;
    value = value * 10 + (c - '0');
    // Testing after each digit keeps value at 655359 or less, so a long digit string cannot
    // overflow. Leading zeros pass: "0080" counts as 80.
    if (value > 65535) return ProxyEntryProblem::bad_port;
  }
  return value == 0 ? ProxyEntryProblem::bad_port : ProxyEntryProblem::none;
}

std::string proxy_entry_problem_text(ProxyEntryProblem problem, std::string_view language) {
  const bool english = language == "en";
  switch (problem) {
    case ProxyEntryProblem::missing_host:
      return english
                 ? "Enter the proxy host: with the proxy enabled it cannot be empty."
                 : "آدرس پروکسی را وارد کنید: وقتی پروکسی فعال است، این خانه نمی‌تواند خالی باشد.";
    case ProxyEntryProblem::bad_host:
      return english ? "The proxy host cannot contain spaces." : "آدرس پروکسی نباید فاصله داشته باشد.";
    case ProxyEntryProblem::bad_port:
      return english ? "The proxy port must be a whole number from 1 to 65535."
                     : "پورت پروکسی باید عددی صحیح از 1 تا 65535 باشد.";
    case ProxyEntryProblem::none:
      break;
  }
  return {};
}

Json get_proxy_config(bool show_message) {
  auto proxy = configured_proxy(show_message);
  if (!proxy) return nullptr;
  std::string address = proxy->type + "://";
  if (proxy->has_credentials()) address += proxy->username + ":" + proxy->password + "@";
  address += proxy->host + ":" + proxy->port;
  Json mapping = Json::object();
  mapping["http"] = address;
  mapping["https"] = address;
  return mapping;
}

// Passing false keeps this path from opening a box; a missing SOCKS support is only logged.
common::ProxyChoice user_proxy() { return common::ProxyChoice::user(configured_proxy(false)); }

bool check_socks_support() {
  if (socks_support_override) return *socks_support_override;
  // A libcurl built without proxy support refuses the proxy options.
  static const bool supported = [] {
    // The static runs this probe once, at the first call without an override. Setting options
    // opens no connection, so nothing has to listen at the address.
    CURL* handle = curl_easy_init();
    if (!handle) return false;
    bool ok = curl_easy_setopt(handle, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_SOCKS5)) == CURLE_OK &&
              curl_easy_setopt(handle, CURLOPT_PROXY, "socks5://127.0.0.1:1") == CURLE_OK;
    curl_easy_cleanup(handle);
    return ok;
  }();
  return supported;
}

void set_socks_support_for_testing(std::optional<bool> supported) { socks_support_override = supported; }

void set_warning_presenter(std::function<bool(const std::string&, const std::string&)> presenter) {
  std::lock_guard lock(presenter_mutex);
  warning_presenter = std::move(presenter);
}

}  // namespace vidorel::settings
