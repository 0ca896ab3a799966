#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vidorel::common {

enum class LogLevel { debug, info, warning, error };

// Opens (appends to) the log file. Until it is opened, records are dropped.
bool open_log_file(const std::filesystem::path& file);
void close_log_file();

// Every registered secret is replaced by "****" in each record, whoever wrote it.
void register_log_secret(std::string_view secret);

// One record: "YYYY-MM-DD HH:MM:SS,mmm - LEVEL - message", the message
// without left-to-right isolate marks. DEBUG is dropped.
void log(LogLevel level, std::string_view message);
inline void log_debug(std::string_view m) { log(LogLevel::debug, m); }
inline void log_info(std::string_view m) { log(LogLevel::info, m); }
inline void log_warning(std::string_view m) { log(LogLevel::warning, m); }
inline void log_error(std::string_view m) { log(LogLevel::error, m); }

// The record text as it would be written (without the line break); for tests.
std::string format_log_record(LogLevel level, std::string_view message);

}  // namespace vidorel::common
