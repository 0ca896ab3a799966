#include "app/cards/log_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextOption>
#include <QTime>
#include <QVBoxLayout>

#include "app/cards/card_parts.h"
#include "app/qt_text.h"
#include "app/style/app_style.h"

namespace vidorel::app {
namespace {

// A copied selection leaves the joiners and isolates behind: a link pasted
// into a browser must be the link.
class LogText : public QPlainTextEdit {
 public:
  using QPlainTextEdit::QPlainTextEdit;

 protected:
  QMimeData* createMimeDataFromSelection() const override {
    auto* data = new QMimeData;
    data->setText(without_direction_marks(textCursor().selection().toPlainText()));
    return data;
  }
};

// Links and paths up to this long never break inside; a longer one may, rather
// than run past the log's edge.
constexpr qsizetype UNBROKEN_LINK_LENGTH = 64;

}  // namespace

LogCard::LogCard(QWidget* parent) : QFrame(parent) {
  auto* layout = set_up_card(this, "log_card", 6);

  // Right to left: "🔄" at the right edge, "🗑" to its left, the heading at the left.
  auto* header = new QHBoxLayout();
  reset_button_ = make_button(QStringLiteral("🔄"), "warning", this);
  auto* clear = make_button(QStringLiteral("🗑"), "danger", this);
  reset_button_->setObjectName(QStringLiteral("reset_button"));
  clear->setObjectName(QStringLiteral("clear_log_button"));
  // The buttons show a sign only; the name says what they do.
  reset_button_->setAccessibleName(QStringLiteral("ریست برنامه"));
  reset_button_->setToolTip(reset_button_->accessibleName());
  clear->setAccessibleName(QStringLiteral("پاک کردن لاگ"));
  clear->setToolTip(clear->accessibleName());
  header->addWidget(reset_button_);
  header->addWidget(clear);
  header->addStretch(1);
  auto* heading = card_label(QStringLiteral("📋 لاگ"), "small_heading", 10, true, this);
  header->addWidget(heading);
  layout->addLayout(header);

  text_log_ = new LogText(this);
  text_log_->setObjectName(QStringLiteral("text_log"));
  text_log_->setAccessibleName(heading->text());
  text_log_->setReadOnly(true);
  text_log_->setWordWrapMode(QTextOption::WordWrap);
  text_log_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  text_log_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The scroll bar stands at the panel's right as the layout is left to right;
  // the lines themselves still read from the right.
  text_log_->setLayoutDirection(Qt::LeftToRight);
  text_log_->setFont(log_font());
  text_log_->setMinimumHeight(text_log_->fontMetrics().lineSpacing() * 8 + 12);
  QTextOption option = text_log_->document()->defaultTextOption();
  option.setAlignment(Qt::AlignRight);
  // Each line takes the direction of its first letter: Persian lines read
  // from the right, English ones from the left, all standing at the right.
  option.setTextDirection(Qt::LayoutDirectionAuto);
  // A link longer than the line breaks where it must rather than run out of sight.
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  text_log_->document()->setDefaultTextOption(option);
  layout->addWidget(text_log_, 1);

  connect(clear, &QPushButton::clicked, this, &LogCard::clear_log);
  connect(reset_button_, &QPushButton::clicked, this, &LogCard::reset_requested);
}

// The lines with their isolates, as a reader's screen gets them; the joiners
// that keep links whole are the log's own.
QString LogCard::text() const {
  QString text = text_log_->toPlainText();
  text.remove(WORD_JOINER);
  return text;
}

void LogCard::log_message(const QString& message) {
  // Links and paths read left to right and stay on one line; a long one still
  // never breaks after its "https://", where the line breaker would take the slashes.
  QString shown = unbroken_isolates(isolate_paths(message), UNBROKEN_LINK_LENGTH);
  shown.replace(QStringLiteral("://"), QStringLiteral("://") + WORD_JOINER);
  text_log_->appendPlainText(QStringLiteral("[%1] %2").arg(
      ltr_isolated(QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))), shown));
  text_log_->verticalScrollBar()->setValue(text_log_->verticalScrollBar()->maximum());
}

// Leaves the panel blank and adds no line of its own, unlike clear_log.
void LogCard::empty() { text_log_->clear(); }

void LogCard::clear_log() {
  // Emptying comes first, so the confirmation is the one line left in the panel.
  empty();
  log_message(QStringLiteral("لاگ پاک شد"));
}

void LogCard::set_reset_enabled(bool enabled) { reset_button_->setEnabled(enabled); }

}  // namespace vidorel::app
