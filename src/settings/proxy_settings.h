#pragma once

#include <functional>
#include <optional>
#include <string>

#include "json_io.h"
#include "proxy_config.h"

namespace vidorel::settings {

// The proxy mapping: null (no proxy of the program's own) or
// {"http": address, "https": address} with the same address twice.
Json get_proxy_config(bool show_message = true);

// The same proxy as separate parts, for the HTTP client; nothing when the
// mapping would be nothing.
std::optional<ProxyConfig> get_proxy_settings();

// Whether the HTTP client can reach SOCKS proxies.
bool check_socks_support();
void set_socks_support_for_testing(std::optional<bool> supported);

// The desktop program installs this to show the SOCKS warning in a box; it
// returns false when it cannot, and the warning goes to the log instead.
void set_warning_presenter(std::function<bool(const std::string& title, const std::string& text)> presenter);

}  // namespace vidorel::settings
