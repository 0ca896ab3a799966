#pragma once

#include <string>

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
  virtual void download_progress(double percent, const std::string& percent_text,
                                 const std::string& speed_text) {
    (void)percent, (void)percent_text, (void)speed_text;
  }
  virtual void download_finished() {}
  // Asked after each chunk: true stops the download (it then counts as failed).
  virtual bool download_cancelled() { return false; }
  // The notice changed: refresh the window title.
  virtual void notice_changed() {}
  // False where the installer (a Windows program) cannot run: a newer version
  // is then offered as its download page instead of a download and install.
  virtual bool runs_installers() const { return true; }
};

}  // namespace vidorel::services
