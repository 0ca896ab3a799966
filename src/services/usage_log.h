#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/json_io.h"

namespace vidorel::services {

// The usage database in the app data folder.
inline constexpr const char* DB_FILE = "orvanta.db";
inline constexpr int USAGE_BATCH_SIZE = 50;
// The user setting that allows recording and sending usage events (default on).
inline constexpr const char* USAGE_REPORTS_KEY = "usage_reports";

std::filesystem::path usage_db_path();

// Whether usage reports are allowed, read from the settings at every call.
bool usage_reports_enabled();

// Stores the switch; switching off also drops the events still waiting, so
// nothing recorded before is sent after switching on again. False, with the
// reason in error (when given), when the setting could not be written.
bool set_usage_reports_enabled(bool enabled, std::string* error = nullptr);

// Records one usage event ("app_start", "app_close", "movie_saved") and then
// sends what is waiting. Never reports a failure; nothing is stored when usage
// reports are switched off (the waiting events are then dropped), the machine
// identifier is empty or the database cannot be written.
void save_usage_log(std::string_view action_type, const std::optional<Json>& action_details = std::nullopt,
                    const std::optional<std::string>& imdb_id = std::nullopt);

// The recording half of save_usage_log, without the send: true when the
// event was stored. Closing records what it owes and then sends once.
bool record_usage_event(std::string_view action_type,
                        const std::optional<Json>& action_details = std::nullopt,
                        const std::optional<std::string>& imdb_id = std::nullopt);

// Sends up to USAGE_BATCH_SIZE waiting events of the last 30 days, oldest id
// first, and marks exactly those sent once the service confirms them. Without
// a configured publisher service nothing is sent and the events wait; with
// usage reports switched off nothing is sent and the waiting events are dropped.
void send_logs_to_server();

// Waiting events that a send would still offer (not sent, not older than 30 days).
std::int64_t count_waiting_usage_events();

// The details of a "movie_saved" event from a title record, with the
// defaults for missing fields.
Json movie_saved_details(const Json& title_record);
// Records the "movie_saved" event of a run's last title: the batch options'
// movie_saved for the window and the CLI alike.
void report_movie_saved(const Json& title_record, const std::string& imdb_id);

// USERNAME, else USER, else the name the system gives the current user
// (platform::login_name); nothing when none is found.
std::optional<std::string> windows_username();

}  // namespace vidorel::services
