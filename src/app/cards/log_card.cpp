#include "cards/log_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextOption>
#include <QTime>
#include <QVBoxLayout>

#include "style/app_style.h"

namespace vidorel::app {

LogCard::LogCard(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("log_card"));
  setProperty("card", true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);

  auto* header = new QHBoxLayout();
  auto* clear = make_button(QStringLiteral("🗑"), "danger", this);
  clear->setObjectName(QStringLiteral("clear_log_button"));
  header->addWidget(clear);
  header->addStretch(1);
  header->addWidget(make_label(QStringLiteral("📋 لاگ"), 10, true, "#2c3e50", this));
  layout->addLayout(header);

  text_log_ = new QPlainTextEdit(this);
  text_log_->setObjectName(QStringLiteral("text_log"));
  text_log_->setReadOnly(true);
  text_log_->setWordWrapMode(QTextOption::WordWrap);
  text_log_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  text_log_->setFont(app_font(9));
  text_log_->setMinimumHeight(text_log_->fontMetrics().lineSpacing() * 8 + 12);
  // Persian lines read from the right even when they start with the time stamp.
  QTextOption option = text_log_->document()->defaultTextOption();
  option.setAlignment(Qt::AlignRight);
  option.setTextDirection(Qt::RightToLeft);
  text_log_->document()->setDefaultTextOption(option);
  layout->addWidget(text_log_, 1);

  connect(clear, &QPushButton::clicked, this, &LogCard::clear_log);
}

void LogCard::log_message(const QString& message) {
  text_log_->appendPlainText(
      QStringLiteral("[%1] %2").arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")), message));
  text_log_->verticalScrollBar()->setValue(text_log_->verticalScrollBar()->maximum());
}

void LogCard::clear_log() {
  text_log_->clear();
  log_message(QStringLiteral("لاگ پاک شد"));
}

}  // namespace vidorel::app
