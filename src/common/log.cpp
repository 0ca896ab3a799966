#include "common/log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <vector>

#include "common/local_time.h"
#include "common/text.h"

namespace vidorel::common {
namespace {

std::mutex log_mutex;
std::FILE* log_file = nullptr;
std::vector<std::string> secrets;

const char* level_name(LogLevel level) {
  switch (level) {
    case LogLevel::debug:
      return "DEBUG";
    case LogLevel::info:
      return "INFO";
    case LogLevel::warning:
      return "WARNING";
    case LogLevel::error:
      return "ERROR";
  }
  return "INFO";
}

// The caller must hold log_mutex. The search resumes after the four asterisks, so text just
// inserted is not scanned again.
std::string mask_locked(std::string_view text) {
  std::string out(text);
  for (const auto& secret : secrets) {
    for (auto pos = out.find(secret); pos != std::string::npos; pos = out.find(secret, pos + 4))
      out.replace(pos, secret.size(), "****");
  }
  return out;
}

std::string timestamp_now() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  char result[8];
  // Zero-padded to three digits: 42 ms gives ",042".
  std::snprintf(result, sizeof result, ",%03d", static_cast<int>(millis));
  return format_local_time("%Y-%m-%d %H:%M:%S", system_clock::to_time_t(now)) + result;
}

}  // namespace

bool open_log_file(const std::filesystem::path& file) {
  std::lock_guard lock(log_mutex);
  // Opening again closes the previous file first; if the new one cannot be opened, records are
  // dropped.
  if (log_file) std::fclose(log_file);
#ifdef _WIN32
  log_file = _wfopen(file.c_str(), L"ab");
#else
  log_file = std::fopen(file.c_str(), "ab");
#endif
  return log_file != nullptr;
}

void close_log_file() {
  std::lock_guard lock(log_mutex);
  if (log_file) std::fclose(log_file);
  log_file = nullptr;
}

void register_log_secret(std::string_view secret) {
  // Very short texts would mask ordinary words; nothing we register is that short.
  if (secret.size() < 3) return;
  std::lock_guard lock(log_mutex);
  // Repeated registration, as when the configuration is loaded and then set, adds no second entry.
  for (const auto& known : secrets)
    if (known == secret) return;
  secrets.emplace_back(secret);
}

// Masking is not done here; log() applies it to the finished record.
std::string format_log_record(LogLevel level, std::string_view message) {
  std::string record = timestamp_now();
  record += " - ";
  record += level_name(level);
  record += " - ";
  // Isolate marks only steer the order on screen; the file keeps the plain text.
  record += strip_isolates(message);
  return record;
}

void log(LogLevel level, std::string_view message) {
  if (level == LogLevel::debug) return;
  std::string record = format_log_record(level, message);
  std::lock_guard lock(log_mutex);
  if (!log_file) return;
  // mask_secrets would lock log_mutex a second time, which a std::mutex does not allow, hence the
  // variant for a held lock.
  record = mask_locked(record);
  record += '\n';
  std::fwrite(record.data(), 1, record.size(), log_file);
  // Flushing after each record keeps it out of the stdio buffer, where a crash would lose it.
  std::fflush(log_file);
}

}  // namespace vidorel::common
