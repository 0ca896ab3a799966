#include "app/windows/preview_window.h"

#include <QDialog>
#include <QEvent>
#include <QHash>
#include <QHelpEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextOption>
#include <QToolTip>
#include <QVBoxLayout>

#include "app/qt_text.h"
#include "app/style/app_style.h"

namespace vidorel::app {
namespace {

const QString BULLET = QStringLiteral("• ");
const QString COLLECTION = QStringLiteral("کالکشن: ");
const QString FILE_DASH = QStringLiteral("- ");

struct ShownLine {
  QString text;
  QString whole_paths;  // the paths shortened on screen, for the tooltip
};

// One line of the plan as drawn: paths and links left to right, a title or a
// file name (often Persian) as a run of its own, long paths shortened.
ShownLine shown_line(const QString& line) {
  qsizetype indent = 0;
  while (indent < line.size() && line[indent] == QLatin1Char(' ')) ++indent;
  const QString lead = line.left(indent);
  const QString rest = line.mid(indent);
  if (rest.startsWith(FILE_DASH)) return {lead + FILE_DASH + first_strong_isolated(rest.mid(2)), {}};
  if (rest.startsWith(BULLET)) {
    QString label = rest.mid(BULLET.size());
    QString prefix = BULLET;
    if (label.startsWith(COLLECTION)) {
      prefix += COLLECTION;
      label = label.mid(COLLECTION.size());
    }
    const bool link = !paths_in(label).isEmpty();
    return {lead + prefix + (link ? isolate_paths(label) : first_strong_isolated(label)), {}};
  }
  QStringList shortened;
  for (const QString& path : paths_in(rest))
    if (path.size() > LONGEST_SHOWN_PATH) shortened << path;
  return {lead + isolate_paths(rest, LONGEST_SHOWN_PATH), shortened.join(QLatin1Char('\n'))};
}

// The whole of a shortened path under the pointer.
class PathTips : public QObject {
 public:
  PathTips(QPlainTextEdit* text, QHash<int, QString> tips)
      : QObject(text), text_(text), tips_(std::move(tips)) {
    text->viewport()->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ToolTip) return QObject::eventFilter(watched, event);
    auto* help = static_cast<QHelpEvent*>(event);
    const int block = text_->cursorForPosition(help->pos()).blockNumber();
    const QString tip = tips_.value(block);
    if (tip.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(), tip, text_->viewport());
    return true;
  }

 private:
  QPlainTextEdit* text_;
  QHash<int, QString> tips_;
};

}  // namespace

QDialog* make_preview_window(const QString& plan_text, QWidget* parent) {
  auto* dialog = new QDialog(parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setObjectName(QStringLiteral("preview_window"));
  dialog->setWindowTitle(QStringLiteral("🔍 پیش‌نمایش ساخت"));
  dialog->resize(760, 520);
  auto* column = new QVBoxLayout(dialog);
  column->setContentsMargins(18, 18, 18, 18);
  auto* text = new QPlainTextEdit(dialog);
  text->setObjectName(QStringLiteral("preview_text"));
  text->setReadOnly(true);
  // Every line reads from the right as the Persian around it; without a set
  // direction each line would guess its own from its first letter, and a
  // path or an English title would turn its line around.
  text->setLayoutDirection(Qt::RightToLeft);
  QTextOption option = text->document()->defaultTextOption();
  option.setTextDirection(Qt::RightToLeft);
  option.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
  text->document()->setDefaultTextOption(option);
  text->setLineWrapMode(QPlainTextEdit::NoWrap);

  QStringList lines;
  QHash<int, QString> tips;
  for (const QString& line : plan_text.split(QLatin1Char('\n'))) {
    const auto shown = shown_line(line);
    if (!shown.whole_paths.isEmpty()) tips.insert(static_cast<int>(lines.size()), shown.whole_paths);
    lines << shown.text;
  }
  text->setPlainText(lines.join(QLatin1Char('\n')));
  new PathTips(text, std::move(tips));
  column->addWidget(text);
  auto* close = make_button(QStringLiteral("بستن"), "primary", dialog);
  close->setObjectName(QStringLiteral("close_button"));
  QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
  column->addWidget(close, 0, Qt::AlignHCenter);
  return dialog;
}

}  // namespace vidorel::app
