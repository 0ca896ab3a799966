#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <string>
#include <string_view>

namespace vidorel::app {

// The one place where the core's UTF-8 text meets Qt's.
inline QString qt(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::string utf8(const QString& text) { return text.toUtf8().toStdString(); }

inline constexpr QChar LEFT_TO_RIGHT_ISOLATE{0x2066};
inline constexpr QChar FIRST_STRONG_ISOLATE{0x2068};
inline constexpr QChar POP_DIRECTIONAL_ISOLATE{0x2069};
inline constexpr QChar WORD_JOINER{0x2060};

// A path or link inside Persian text on screen, as one left-to-right run.
inline QString ltr_isolated(const QString& text) {
  return text.isEmpty() ? text : LEFT_TO_RIGHT_ISOLATE + text + POP_DIRECTIONAL_ISOLATE;
}

// A name that may be Persian ("باغ زمستان - تیزر.url") as one run that takes
// its direction from its own first letter, so its extension stays at its end.
inline QString first_strong_isolated(const QString& text) {
  return text.isEmpty() ? text : FIRST_STRONG_ISOLATE + text + POP_DIRECTIONAL_ISOLATE;
}

// A link (http, https) or an absolute path; a path runs to the end of its line.
inline const QRegularExpression& path_pattern() {
  static const QRegularExpression run(
      QStringLiteral(
          R"((?:https?://[^\s«»"]+)|(?:(?<![\w.:/])(?:[A-Za-z]:[\\/]|~/|/(?=[^\s/]))[^\n«»"]*[^\s«»"]))"),
      QRegularExpression::UseUnicodePropertiesOption);
  return run;
}

// The links and absolute paths of a text, in order.
inline QStringList paths_in(const QString& text) {
  QStringList found;
  auto matches = path_pattern().globalMatch(text);
  while (matches.hasNext()) found << matches.next().captured();
  return found;
}

// Paths longer than this are shown shortened in the middle, the whole path in a tooltip.
inline constexpr qsizetype LONGEST_SHOWN_PATH = 96;

// Every link and every absolute path in a text made one left-to-right run, so
// that Persian around it does not reorder its slashes; runs longer than
// `longest` characters (when given) shortened in the middle. Text already
// isolated is left alone.
inline QString isolate_paths(const QString& text, qsizetype longest = 0);

// A link or path that lines never break inside but at a space: a word joiner
// between its characters (none inside a surrogate pair or before a combining mark).
inline QString unbroken(const QString& text) {
  QString out;
  out.reserve(text.size() * 2);
  for (qsizetype i = 0; i < text.size(); ++i) {
    out += text[i];
    if (i + 1 == text.size() || text[i].isHighSurrogate() || text[i + 1].isMark()) continue;
    out += WORD_JOINER;
  }
  return out;
}

// Each left-to-right isolate of at most `longest` characters made unbroken;
// a longer one may still break, rather than run past the edge.
inline QString unbroken_isolates(const QString& text, qsizetype longest) {
  QString out;
  qsizetype from = 0;
  for (qsizetype start = text.indexOf(LEFT_TO_RIGHT_ISOLATE); start >= 0;
       start = text.indexOf(LEFT_TO_RIGHT_ISOLATE, from)) {
    const qsizetype end = text.indexOf(POP_DIRECTIONAL_ISOLATE, start);
    if (end < 0) break;
    const QString run = text.mid(start + 1, end - start - 1);
    out += text.mid(from, start + 1 - from) + (run.size() <= longest ? unbroken(run) : run);
    from = end;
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

inline QString isolate_paths(const QString& text, qsizetype longest) {
  if (text.contains(LEFT_TO_RIGHT_ISOLATE)) return text;
  QString out;
  qsizetype from = 0;
  auto matches = path_pattern().globalMatch(text);
  while (matches.hasNext()) {
    const auto match = matches.next();
    out += text.mid(from, match.capturedStart() - from);
    out += ltr_isolated(longest > 0 ? shortened_in_middle(match.captured(), longest) : match.captured());
    from = match.capturedEnd();
  }
  return out + text.mid(from);
}

}  // namespace vidorel::app
