#pragma once

#include <functional>
#include <optional>
#include <string>

#include "json_io.h"
#include "proxy_choice.h"

namespace vidorel::settings {

// The proxy mapping: null (no proxy of the program's own) or
// {"http": address, "https": address} with the same address twice.
Json get_proxy_config(bool show_message = true);

// The same proxy as separate parts, as the way for calls that go through the
// user's proxy; its config() is nothing when the mapping would be null.
common::ProxyChoice user_proxy();

// Whether the HTTP client can reach SOCKS proxies.
bool check_socks_support();
void set_socks_support_for_testing(std::optional<bool> supported);

// The desktop program installs this to show the SOCKS warning in a box; it
// returns false when it cannot, and the warning goes to the log instead.
void set_warning_presenter(std::function<bool(const std::string& title, const std::string& text)> presenter);

}  // namespace vidorel::settings
