#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/json_io.h"
#include "common/proxy_choice.h"

namespace vidorel::settings {

// The proxy mapping: null (no proxy of the program's own) or
// {"http": address, "https": address} with the same address twice.
Json get_proxy_config(bool show_message = true);

// The same proxy as separate parts, as the way for calls that go through the
// user's proxy; its config() is nothing when the mapping would be null.
common::ProxyChoice user_proxy();

// Why a proxy entry may not be saved. With the proxy on, a host (without
// blanks) is needed and the port must be 1 to 65535 in ASCII digits; a proxy
// switched off is stored as it stands, so it can be finished later.
enum class ProxyEntryProblem { none, missing_host, bad_host, bad_port };
ProxyEntryProblem proxy_entry_problem(bool enabled, std::string_view host, std::string_view port);
// The reason in words, in "fa" or "en" (Persian for any other code).
std::string proxy_entry_problem_text(ProxyEntryProblem problem, std::string_view language);

// Whether the HTTP client can reach SOCKS proxies.
bool check_socks_support();
void set_socks_support_for_testing(std::optional<bool> supported);

// The desktop program installs this to show the SOCKS warning in a box; it
// returns false when it cannot, and the warning goes to the log instead.
void set_warning_presenter(std::function<bool(const std::string& title, const std::string& text)> presenter);

}  // namespace vidorel::settings
