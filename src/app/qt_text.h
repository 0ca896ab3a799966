#pragma once

#include <QRegularExpression>
#include <QString>
#include <string>
#include <string_view>

namespace vidorel::app {

// The one place where the core's UTF-8 text meets Qt's.
inline QString qt(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::string utf8(const QString& text) { return text.toUtf8().toStdString(); }

inline constexpr QChar LEFT_TO_RIGHT_ISOLATE{0x2066};
inline constexpr QChar POP_DIRECTIONAL_ISOLATE{0x2069};
inline constexpr QChar WORD_JOINER{0x2060};

// A path or link inside Persian text on screen, as one left-to-right run.
inline QString ltr_isolated(const QString& text) {
  return text.isEmpty() ? text : LEFT_TO_RIGHT_ISOLATE + text + POP_DIRECTIONAL_ISOLATE;
}

// Every link (http, https) and every absolute path in a text made one
// left-to-right run, so that Persian around it does not reorder its slashes.
// A path runs to the end of its line; text already isolated is left alone.
inline QString isolate_paths(const QString& text) {
  if (text.contains(LEFT_TO_RIGHT_ISOLATE)) return text;
  static const QRegularExpression run(
      QStringLiteral(
          R"((?:https?://[^\s«»"]+)|(?:(?<![\w.:/])(?:[A-Za-z]:[\\/]|~/|/(?=[^\s/]))[^\n«»"]*[^\s«»"]))"),
      QRegularExpression::UseUnicodePropertiesOption);
  QString out;
  qsizetype from = 0;
  auto matches = run.globalMatch(text);
  while (matches.hasNext()) {
    const auto match = matches.next();
    out += text.mid(from, match.capturedStart() - from);
    out += ltr_isolated(match.captured());
    from = match.capturedEnd();
  }
  return out + text.mid(from);
}

// The text with the isolates and joiners of isolate_paths and the log taken out.
inline QString without_direction_marks(QString text) {
  for (const QChar mark : {LEFT_TO_RIGHT_ISOLATE, POP_DIRECTIONAL_ISOLATE, WORD_JOINER, QChar(0x2068)})
    text.remove(mark);
  return text;
}

// A long path shortened in the middle ("/home/…/poster.jpg") to `characters`.
inline QString shortened_in_middle(const QString& text, qsizetype characters) {
  if (text.size() <= characters || characters < 5) return text;
  const qsizetype tail = (characters - 1) / 2;
  const qsizetype head = characters - 1 - tail;
  return text.left(head) + QChar(0x2026) + text.right(tail);
}

}  // namespace vidorel::app
