#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "common/json_io.h"

namespace vidorel::settings {

// How long the in-memory copy is handed out without reading the file.
inline constexpr std::chrono::seconds CACHE_TTL{5};

std::filesystem::path USER_SETTINGS_FILE();

// The settings map; never fails (a missing, damaged or unreadable file, or a
// folder in its place, gives an empty map). The proxy password comes back
// unprotected, or "" when it cannot be unprotected here. A file that is not
// a settings object is kept aside at once ("user_settings.json.corrupt", as a
// save would), and a clear-text password of an older release is written
// back protected. A damaged or unreadable file leaves a WARNING record and a
// notice for take_reset_notice().
Json load_user_settings();

// What the user must be told after the settings fell back to the defaults
// (the file damaged and kept aside, or unreadable), once; nothing until it
// happens again.
std::optional<std::string> take_reset_notice();

// Writes the whole map (atomically, the proxy password protected) and makes it
// the in-memory copy, making the app data folder again if it was removed. A
// value that is not an object is ignored (true). A file that could not be
// parsed is kept as "user_settings.json.corrupt" (".corrupt.1", ... when
// taken) first; a folder in its place is never replaced. A stored password
// that could not be unprotected at load (the map had "") is written back as
// it was stored unless the map brings a new one. False, with the reason in
// error, when nothing was written.
bool save_user_settings(const Json& settings, std::string* error = nullptr);

// Whether the last read found a stored proxy password that cannot be
// unprotected here (the map then has "" for it and a save keeps it).
bool stored_password_unreadable();

// Removes the stored proxy password, also one that cannot be unprotected here
// (which a save of "" would keep). False, with the reason, when nothing was written.
bool remove_proxy_password(std::string* error = nullptr);

// JSON truth value: false, null, 0, "" and empty containers are false.
bool truthy(const Json& value);

// A text value of the map, or fallback when absent; numbers in decimal form.
std::string setting_text(const Json& settings, const char* key, const std::string& fallback = "");

// Whether batch runs look ahead: on unless the "look_ahead" key is false.
inline constexpr const char* LOOK_AHEAD_KEY = "look_ahead";
bool look_ahead_enabled();

// For tests: the clock the in-memory copy is aged by, and forgetting the copy
// (and any notice not yet taken).
void set_settings_clock_for_testing(std::function<std::chrono::system_clock::time_point()> clock);
void forget_settings_copy_for_testing();

}  // namespace vidorel::settings
