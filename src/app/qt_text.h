#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace vidorel::app {

// The one place where the core's UTF-8 text meets Qt's.
inline QString qt(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::string utf8(const QString& text) { return text.toUtf8().toStdString(); }

// A path or link inside Persian text on screen, as one left-to-right run.
inline QString ltr_isolated(const QString& text) {
  return text.isEmpty() ? text : QChar(0x2066) + text + QChar(0x2069);
}

}  // namespace vidorel::app
