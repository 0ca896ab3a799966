#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace vidorel::services {

// What the update check needs from whoever drives it: the desktop program
// answers with dialogs and a progress window, the CLI on the terminal.
class UpdateInteraction {
 public:
  virtual ~UpdateInteraction() = default;
  virtual bool ask(const std::string& title, const std::string& text) = 0;  // yes / no
  virtual void info(const std::string& title, const std::string& text) = 0;
  virtual void error(const std::string& title, const std::string& text) = 0;
  virtual void log(const std::string& line) = 0;  // the log panel
  virtual void open_download_page(const std::string& url) = 0;
  // The download's progress window: opened, moved after each chunk, closed.
  virtual void download_started() {}
  virtual void download_progress(double percent, const std::string& percent_text, const std::string& speed_text) {
    (void)percent, (void)percent_text, (void)speed_text;
  }
  virtual void download_finished() {}
  // The notice changed: refresh the window title.
  virtual void notice_changed() {}
};

// Addresses on the publisher site and the installer's place in the app data folder.
std::string installer_file_name(std::string_view version);  // "Vidorel.<v>.exe"
std::string installer_url(std::string_view version);
std::string download_page_url();
std::filesystem::path installer_path(std::string_view version);

// The newest version the site names.
struct SiteVersion {
  bool answered = false;  // an HTTP answer came (of any status)
  bool timed_out = false;
  long status = 0;
  std::string version;  // empty unless status 200 with a well-formed version
  std::string error;    // when no answer came
};
SiteVersion fetch_site_version(std::chrono::milliseconds timeout);

// The silent check: keeps or removes the update notice. True when a newer
// version was found and the notice written. No site configured: no traffic.
bool check_updates_in_background();

// The check on demand with its questions, download and installation. True
// when a newer version was found and the user was asked.
bool check_for_updates(UpdateInteraction& interaction);

// What the update notice says, offering the check on demand when it names one.
void check_update_status(UpdateInteraction& interaction);

// Streams the installer into a temporary file beside file and renames it to
// file only when the whole body came, so file never holds a partial installer.
bool download_update(const std::string& url, const std::filesystem::path& file, UpdateInteraction& interaction);

enum class InstallOutcome {
  started,   // the verified installer runs
  replaced,  // it could not be started; the verified file replaced the program
  kept,      // this system does not run installers: the file is kept for the user
  refused,   // its signature did not verify, or nothing could be done
};

// Starts the installer only when its signature verifies and names the
// configured update_signer; never runs anything on POSIX. For refused, reason
// gets a plain sentence for the error box.
InstallOutcome install_update(const std::filesystem::path& file, UpdateInteraction& interaction,
                              std::string* reason = nullptr);

// The texts of the progress window after `received` of `total` bytes in `seconds`.
std::string download_percent_text(std::uint64_t received, std::uint64_t total);
std::string download_speed_text(std::uint64_t received, double seconds);

}  // namespace vidorel::services
