#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "common/proxy_choice.h"

// Machine translation into Persian through the configured translate endpoint
// (install_config().translate_base). The request form is described in
// docs/translate.md.
namespace vidorel::metadata {

inline constexpr std::chrono::seconds TRANSLATE_TIMEOUT{10};
// Longer texts are not sent: the request carries the text in its address.
inline constexpr std::size_t TRANSLATE_MAX_BYTES = 5000;

// The text in Persian, the source language detected by the service. Blank
// text gives "" without asking; any failure is logged and gives the text
// back unchanged. Never throws. The program sends it direct.
std::string translate_text(std::string_view text, const common::ProxyChoice& proxy);

}  // namespace vidorel::metadata
