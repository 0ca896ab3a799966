#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "json_io.h"

namespace vidorel::settings {

// How long the in-memory copy is handed out without reading the file.
inline constexpr std::chrono::seconds CACHE_TTL{5};

std::filesystem::path USER_SETTINGS_FILE();

// The settings map; never fails (a missing, damaged or unreadable file, or a
// folder in its place, gives an empty map). The proxy password comes back
// unprotected, or "" when it cannot be unprotected here.
Json load_user_settings();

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

// JSON truth value: false, null, 0, "" and empty containers are false.
bool truthy(const Json& value);

// A text value of the map, or fallback when absent; numbers in decimal form.
std::string setting_text(const Json& settings, const char* key, const std::string& fallback = "");

// Whether batch runs look ahead: on unless the "look_ahead" key is false.
inline constexpr const char* LOOK_AHEAD_KEY = "look_ahead";
bool look_ahead_enabled();

// For tests: the clock the in-memory copy is aged by, and forgetting the copy.
void set_settings_clock_for_testing(std::function<std::chrono::system_clock::time_point()> clock);
void forget_settings_copy_for_testing();

}  // namespace vidorel::settings
