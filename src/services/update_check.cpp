#include "services/update_check.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "common/app_data.h"
#include "common/http_client.h"
#include "common/install_config.h"
#include "common/log.h"
#include "common/paths.h"
#include "common/text.h"
#include "services/publisher_calls.h"
#include "services/update_install.h"
#include "services/update_notice.h"
#include "services/update_version.h"
#include "version.h"

namespace vidorel::services {
namespace {

constexpr auto BACKGROUND_TIMEOUT = std::chrono::seconds(3);
constexpr auto ON_DEMAND_TIMEOUT = std::chrono::seconds(10);

// Recognises a time-out by its wording, for errors that arrive as text alone, such as the message
// of an exception.
bool mentions_timeout(std::string_view original) {
  const std::string text = common::ascii_lower(original);
  return text.find("timeout") != std::string::npos || text.find("timed out") != std::string::npos;
}

void offer_site(UpdateInteraction& interaction, const std::string& title, const std::string& text) {
  if (interaction.ask(title, text)) interaction.open_download_page(download_page_url());
}

void offer_download_page(UpdateInteraction& interaction, const std::string& versions) {
  offer_site(
      interaction, "آپدیت جدید 🔄",
      versions +
          "\n\nفایل نصب آپدیت برای ویندوز است. آیا می‌خواهید صفحه دانلود را باز کنید؟");
}

}  // namespace

std::string installer_file_name(std::string_view version) {
  return "Vidorel." + std::string(version) + ".exe";
}

std::string installer_url(std::string_view version) {
  return publisher_site_url("/dl/" + installer_file_name(version));
}

std::string download_page_url() { return publisher_site_url("/vidorel"); }

std::filesystem::path installer_path(std::string_view version) {
  return common::get_app_data_dir() / installer_file_name(version);
}

// Separates "no answer" from "an answer without a usable version". Callers have to look at
// answered first, then status, then version, because a 200 with a malformed body leaves version
// empty and sets no error.
SiteVersion fetch_site_version(std::chrono::milliseconds timeout) {
  SiteVersion result;
  const std::string url = publisher_site_url("/version.txt");
  if (url.empty()) return result;
  auto request = publisher_request("GET", url, timeout);
  // A valid version has at most 32 characters, so 4096 bytes leave ample room for white space
  // around it.
  request.max_body_bytes = 4096;
  const auto response = common::http_request(request);
  if (!response.answered()) {
    result.timed_out = response.error_kind == common::HttpErrorKind::timeout;
    result.error = response.error.empty() ? "no answer" : response.error;
    // The word is added so that the log line shows a time-out even when the client's own message
    // does not say so.
    if (result.timed_out && !mentions_timeout(result.error)) result.error += " (timeout)";
    return result;
  }
  result.answered = true;
  result.status = response.status;
  if (response.status == 200) {
    if (auto version = parse_site_version(response.body)) result.version = *version;
  }
  return result;
}

bool check_updates_in_background() {
  if (common::install_config().publisher_site.empty()) return false;
  try {
    const auto site = fetch_site_version(BACKGROUND_TIMEOUT);
    if (!site.answered) {
      common::log_debug("خطا در بررسی آپدیت پس‌زمینه: " + site.error);
      return false;
    }
    // Another status says nothing about releases, so a notice from an earlier check stays.
    if (site.status != 200) return false;
    if (!site.version.empty() && is_newer_version(site.version, VERSION)) {
      save_update_notice(VERSION, site.version);
      return true;
    }
    // Reached on status 200 when the site names no newer version, for example after the user has
    // updated to the release in the notice.
    delete_update_notice();
  } catch (const std::exception& e) {
    common::log_debug(std::string("خطا در بررسی آپدیت پس‌زمینه: ") + e.what());
  }
  return false;
}

bool check_for_updates(UpdateInteraction& interaction) {
  if (common::install_config().publisher_site.empty()) return false;
  try {
    const auto site = fetch_site_version(ON_DEMAND_TIMEOUT);
    if (!site.answered) {
      common::log_error("خطا در بررسی آپدیت: " + site.error);
      interaction.log(site.timed_out || mentions_timeout(site.error)
                          ? std::string("خطا در اتصال به سرور آپدیت")
                          : "خطا در بررسی آپدیت: " + site.error);
      return false;
    }
    if (site.status != 200 || site.version.empty()) return false;
    // Asked for, a check that finds nothing newer says so: silence reads as a
    // button that did nothing.
    if (!is_newer_version(site.version, VERSION)) {
      interaction.info("بررسی آپدیت", "برنامه به‌روز است! 🎉");
      return false;
    }
    const std::string& v = site.version;
    const std::string versions =
        "نسخه جدید " + v + " در دسترس است.\n\nنسخه فعلی: " + VERSION + "\nنسخه جدید: " + v;
    if (!interaction.runs_installers()) {
      offer_download_page(interaction, versions);
      return true;
    }

    const std::string question =
        versions + "\n\nآیا می‌خواهید آپدیت را دانلود و نصب کنید؟";
    if (!interaction.ask("آپدیت جدید 🔄", question)) {
      offer_site(interaction, "باز کردن سایت",
                 "آیا می‌خواهید به سایت " +
                     common::ltr_isolated(common::install_config().publisher_site_host()) + " بروید؟");
      return true;
    }

    interaction.log("شروع دانلود آپدیت...");
    const auto file = installer_path(v);
    if (!download_update(installer_url(v), file, interaction)) {
      interaction.error("خطا", "خطا در دانلود آپدیت");
      offer_site(interaction, "دانلود دستی",
                 "آیا می‌خواهید به سایت بروید و دستی دانلود کنید؟");
      return true;
    }
    interaction.log("دانلود آپدیت کامل شد");

    std::string reason;
    switch (install_update(file, interaction, &reason)) {
      case InstallOutcome::started:
      case InstallOutcome::replaced:
        interaction.log("آپدیت با موفقیت نصب شد");
        delete_update_notice();
        interaction.notice_changed();
        break;
      case InstallOutcome::kept:
        interaction.log("فایل آپدیت ذخیره شد: " + common::ltr_isolated(common::path_utf8(file)));
        break;
      case InstallOutcome::refused:
        interaction.error("خطا",
                          reason.empty() ? std::string("خطا در نصب آپدیت") : "خطا در نصب آپدیت\n" + reason);
        break;
    }
    return true;
  } catch (const std::exception& e) {
    const std::string reason = e.what();
    common::log_error("خطا در بررسی آپدیت: " + reason);
    interaction.log(mentions_timeout(reason) ? "خطا در اتصال به سرور آپدیت"
                                             : "خطا در بررسی آپدیت: " + reason);
    return false;
  }
}

void check_update_status(UpdateInteraction& interaction) {
  const auto notice = load_update_notice();
  if (update_notice_available(notice)) {
    auto text_of = [&](const char* key) {
      const auto it = notice->find(key);
      return it != notice->end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    const std::string new_version = text_of("new_version");
    const std::string versions = "نسخه جدید " + new_version +
                                 " در دسترس است!\n\nنسخه فعلی: " + text_of("current_version") +
                                 "\nنسخه جدید: " + new_version;
    if (!interaction.runs_installers()) {
      offer_download_page(interaction, versions);
      return;
    }
    if (interaction.ask("آپدیت جدید 🔄",
                        versions + "\n\nآیا می‌خواهید آپدیت را دانلود کنید؟"))
      check_for_updates(interaction);
    return;
  }
  interaction.info("وضعیت آپدیت", "برنامه به‌روز است! 🎉");
}

}  // namespace vidorel::services
