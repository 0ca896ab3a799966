#pragma once

#include <QString>
#include <QUrl>
#include <functional>

namespace vidorel::app {

// Opens an http or https address in the default browser; anything else
// (javascript:, file:, a bare word) is refused. Returns whether it was handed on.
bool open_web_link(const QString& link);

// For tests: while one lives, the links that would open go to the catcher
// instead of the default browser.
class ScopedBrowser {
 public:
  using Catcher = std::function<void(const QUrl& url)>;
  explicit ScopedBrowser(Catcher catcher);
  ~ScopedBrowser();
  ScopedBrowser(const ScopedBrowser&) = delete;
  ScopedBrowser& operator=(const ScopedBrowser&) = delete;

 private:
  Catcher previous_;
};

}  // namespace vidorel::app
