#include "services/update_install.h"

#include <chrono>
#include <system_error>

#include "common/atomic_file.h"
#include "common/http_client.h"
#include "common/install_config.h"
#include "common/log.h"
#include "common/number_text.h"
#include "common/paths.h"
#include "common/text.h"
#include "platform/platform.h"
#include "services/publisher_calls.h"
#include "services/update_check.h"

namespace vidorel::services {
namespace {

constexpr auto DOWNLOAD_TIMEOUT = std::chrono::seconds(30);

#ifdef _WIN32
constexpr bool SYSTEM_RUNS_INSTALLERS = true;
#else
constexpr bool SYSTEM_RUNS_INSTALLERS = false;
#endif
constexpr const char* PROGRAM_FILE_NAME = "Vidorel.exe";

std::string one_decimal(double value) { return common::format_decimal(value, 1); }

// The error code overload does not throw, and a file that is already gone is no error, so this can
// run on any failure path.
void remove_quietly(const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::remove(file, ec);
}

// The verified file replaces the program; the old one stays as ".backup".
bool replace_program_file(const std::filesystem::path& file, UpdateInteraction& interaction) {
  // Looks for the fixed name beside the running executable; if no such file is there, nothing is
  // copied and the caller reports a refusal.
  const auto program = platform::executable_dir() / PROGRAM_FILE_NAME;
  std::error_code ec;
  if (!std::filesystem::exists(program, ec)) return false;
  auto backup = program;
  backup += ".backup";
  std::filesystem::copy_file(program, backup, std::filesystem::copy_options::overwrite_existing, ec);
  // Skipped when the backup copy failed, so the program is not overwritten before its old content
  // has been saved. A later update overwrites the same backup, so one older program file is kept.
  if (!ec) std::filesystem::copy_file(file, program, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) {
    common::log_error("خطا در کپی فایل آپدیت: " + ec.message());
    return false;
  }
  interaction.info("آپدیت کامل", "آپدیت با موفقیت نصب شد. برنامه را مجدداً اجرا کنید.");
  return true;
}

}  // namespace

std::string download_percent_text(std::uint64_t received, std::uint64_t total) {
  // 1536 of 4096 bytes gives "37.5%". A total of 0 means the size is unknown and gives "0.0%"
  // instead of a division by zero.
  const double percent = total ? static_cast<double>(received) / static_cast<double>(total) * 100.0 : 0.0;
  return one_decimal(percent) + "%";
}

std::string download_speed_text(std::uint64_t received, double seconds) {
  // 307200 bytes in 2 seconds are 153600 bytes per second, shown as 150.0 KB/s with 1024 bytes to
  // the KB.
  const double speed = seconds > 0 ? static_cast<double>(received) / seconds / 1024.0 : 0.0;
  return "سرعت: " + one_decimal(speed) + " KB/s";
}

bool download_update(const std::string& url, const std::filesystem::path& file,
                     UpdateInteraction& interaction) {
  if (url.empty()) return false;
  const auto partial = common::temporary_sibling(file);
  bool window_open = false;
  auto fail = [&](const std::string& reason) {
    common::log_error("خطا در دانلود آپدیت: " + reason);
    remove_quietly(partial);
    if (window_open) interaction.download_finished();
    return false;
  };
  try {
    auto request = publisher_request("GET", url, DOWNLOAD_TIMEOUT);
    // An installer takes as long as it takes: only each wait is timed.
    request.total_timeout = std::chrono::milliseconds(0);
    const auto start = std::chrono::steady_clock::now();
    interaction.download_started();
    window_open = true;
    std::uint64_t announced_total = 0;
    const auto response =
        common::http_download(request, partial, [&](std::uint64_t received, std::uint64_t total) {
          announced_total = total;
          if (total > 0 && received > 0) {
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            interaction.download_progress(static_cast<double>(received) / static_cast<double>(total) * 100.0,
                                          download_percent_text(received, total),
                                          download_speed_text(received, seconds));
          }
          return !interaction.download_cancelled();
        });
    if (!response.answered()) return fail(response.error.empty() ? "no answer" : response.error);
    if (response.status >= 400) return fail("HTTP " + std::to_string(response.status));
    std::error_code ec;
    const auto size = std::filesystem::file_size(partial, ec);
    if (ec) return fail(ec.message());
    const std::string length = response.header("content-length");
    std::uint64_t expected = announced_total;
    if (!length.empty()) {
      try {
        expected = std::stoull(length);
      } catch (const std::exception&) {
      }
    }
    if (expected > 0 && size != expected)
      return fail("incomplete: " + std::to_string(size) + " of " + std::to_string(expected) + " bytes");
    if (size == 0) return fail("empty file");
    std::filesystem::rename(partial, file, ec);
    if (ec) return fail(ec.message());
    interaction.download_finished();
    return true;
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}

InstallOutcome install_update(const std::filesystem::path& file, UpdateInteraction& interaction,
                              std::string* reason) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    if (reason) *reason = "فایل آپدیت پیدا نشد: " + common::ltr_isolated(common::path_utf8(file));
    return InstallOutcome::refused;
  }
  if (!SYSTEM_RUNS_INSTALLERS) {
    interaction.info(
        "آپدیت",
        "فایل آپدیت دانلود شد و در این مسیر نگه داشته شد:\n" + common::ltr_isolated(common::path_utf8(file)) +
            "\n\nاین فایل در این سیستم اجرا نمی‌شود. نسخه مناسب را از صفحه دانلود "
            "بگیرید:\n" +
            common::ltr_isolated(download_page_url()));
    // Nothing is run or replaced on this path, so it ends before the signature check.
    return InstallOutcome::kept;
  }
  // Has to come before both uses of the file below, since replacing the program relies on the same
  // verified result as starting the installer.
  const auto check = platform::verify_installer_signature(file, common::install_config().update_signer);
  if (!check.trusted) {
    common::log_error("امضای فایل آپدیت تأیید نشد: " + check.reason);
    if (reason) *reason = "امضای فایل آپدیت تأیید نشد و اجرا نشد.\n" + check.reason;
    return InstallOutcome::refused;
  }
  std::string error;
  // Started through the shell, so Windows can ask for elevation.
  if (platform::start_installer(file, &error)) {
    interaction.info("آپدیت", "فایل آپدیت در حال اجرا است. لطفاً مراحل نصب را دنبال کنید.");
    return InstallOutcome::started;
  }
  common::log_error("خطا در اجرای فایل آپدیت: " + error);
  // Tried when the system could not start the installer. If this fails as well, reason is left
  // unset and the caller falls back to its general text.
  if (replace_program_file(file, interaction)) return InstallOutcome::replaced;
  return InstallOutcome::refused;
}

}  // namespace vidorel::services
