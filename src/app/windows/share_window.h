#pragma once

#include <filesystem>
#include <functional>

#include "common/json_io.h"

class QDialog;
class QWidget;

namespace vidorel::app {

// "📋 اطلاعات فیلم برای اشتراک‌گذاری", 720 × 780: the social post of the last
// filed title (last_movie_info as the batch run left it), status choices that
// put a line on top of it, the editable text, copy-all and the title folder.
// Its texts are fixed Persian. Made, not shown; it deletes itself when closed.
QDialog* make_share_window(const Json& last_movie_info, QWidget* parent);

// Shows an existing folder in the file manager; false when that failed.
bool open_title_folder(const std::filesystem::path& folder);

// For tests: while one lives, the folders that would open go to the opener
// instead of the file manager; its result stands for the opening's.
class ScopedFolderOpener {
 public:
  using Opener = std::function<bool(const std::filesystem::path& folder)>;
  explicit ScopedFolderOpener(Opener opener);
  ~ScopedFolderOpener();
  ScopedFolderOpener(const ScopedFolderOpener&) = delete;
  ScopedFolderOpener& operator=(const ScopedFolderOpener&) = delete;

 private:
  Opener previous_;
};

}  // namespace vidorel::app
