/*
 * Builds a window with a version header above a read-only log panel, and writes log lines into
 * that panel. The constructor creates the panel before it logs the first line, since log_message
 * uses it without a check.
 */
#include "main_window.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextOption>
#include <QTime>
#include <QVBoxLayout>

#include "qt_text.h"
#include "translations.h"
#include "version.h"

namespace vidorel::app {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QStringLiteral("Vidorel 🎬"));
  setMinimumSize(900, 650);
  resize(1020, 750);

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  auto* header = new QLabel(qt(std::string("🎬 Vidorel ") + VERSION), central);
  header->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QFont font = header->font();
  font.setPointSize(font.pointSize() + 8);
  font.setBold(true);
  header->setFont(font);
  layout->addWidget(header);

  log_panel_ = new QPlainTextEdit(central);
  log_panel_->setReadOnly(true);
  // Persian lines read from the right even when they start with the time stamp.
  QTextOption option = log_panel_->document()->defaultTextOption();
  option.setAlignment(Qt::AlignRight);
  option.setTextDirection(Qt::RightToLeft);
  // Set on the document, so lines appended later follow it too.
  log_panel_->document()->setDefaultTextOption(option);
  // The stretch gives the panel the height that the header leaves.
  layout->addWidget(log_panel_, 1);
  setCentralWidget(central);

  log_message(qt(i18n::t("ready")));
}

void MainWindow::log_message(const QString& line) {
  // Both values go into one arg() call, so a "%1" inside the line is kept as text and not
  // replaced. A line logged at five past two in the afternoon starts with "[14:05:00]".
  log_panel_->appendPlainText(QStringLiteral("[%1] %2").arg(QTime::currentTime().toString("HH:mm:ss"), line));
}

}  // namespace vidorel::app
