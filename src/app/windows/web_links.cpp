/*
 * Hands links that pass is_web_address() to the default browser, or to the catcher a living
 * ScopedBrowser has put in one shared slot.
 */
#include "app/windows/web_links.h"

#include <QDesktopServices>

#include "app/qt_text.h"
#include "common/web_address.h"

namespace vidorel::app {
namespace {

ScopedBrowser::Catcher& browser_catcher() {
  static ScopedBrowser::Catcher catcher;
  return catcher;
}

}  // namespace

bool open_web_link(const QString& link) {
  if (!common::is_web_address(utf8(link))) return false;
  const QUrl url(link);
  if (const auto& catcher = browser_catcher()) {
    catcher(url);
    return true;
  }
  return QDesktopServices::openUrl(url);
}

// The displaced catcher is kept for the destructor, so nested scopes have to end in reverse order.
ScopedBrowser::ScopedBrowser(Catcher catcher) : previous_(std::move(browser_catcher())) {
  browser_catcher() = std::move(catcher);
}

ScopedBrowser::~ScopedBrowser() { browser_catcher() = std::move(previous_); }

}  // namespace vidorel::app
