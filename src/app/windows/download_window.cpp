/*
 * Shows the progress of one download and carries the user's wish to stop it. Reports may arrive on
 * another thread: they are parked under a mutex, and a queued call draws the latest one on the
 * window's own thread. Cancelling goes the other way, through a stop source whose token the
 * download watches. A stop request cannot be taken back, so a window serves a single download.
 */
#include "app/windows/download_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/qt_text.h"
#include "app/style/app_style.h"
#include "app/style/style_roles.h"
#include "common/number_text.h"

namespace vidorel::app {
namespace {

// The bar counts in tenths of a per cent, so the one decimal of the text moves it.
constexpr int BAR_STEPS = 1000;

QString decimal(double value) { return qt(common::format_decimal(value, 1)); }

}  // namespace

// Divides by 1024 until the value drops below it or the units run out: 1536 becomes 1.5 with unit
// 1, giving "1.5 KB". Plain bytes are shown whole, so 500 gives "500 B".
QString byte_size_text(double bytes) {
  static const char* const UNITS[] = {"B", "KB", "MB", "GB", "TB"};
  int unit = 0;
  // The limit of 4 keeps the index inside UNITS; larger values simply grow in TB.
  while (bytes >= 1024 && unit < 4) {
    bytes /= 1024;
    ++unit;
  }
  return (unit == 0 ? QString::number(static_cast<qint64>(bytes)) : decimal(bytes)) + QLatin1Char(' ') +
         QLatin1String(UNITS[unit]);
}

DownloadWindow::DownloadWindow(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("download_window"));
  setWindowTitle(QStringLiteral("⬇️ دانلود داخلی"));
  setLayoutDirection(Qt::RightToLeft);
  setMinimumWidth(420);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(18, 16, 18, 14);
  column->setSpacing(8);
  auto* heading = make_role_label(QStringLiteral("⬇️ در حال دانلود"), "heading", this);
  column->addWidget(heading);

  name_label_ = make_role_label(QString(), "label", this);
  name_label_->setObjectName(QStringLiteral("download_file_name"));
  name_label_->setWordWrap(true);
  name_label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  column->addWidget(name_label_);

  bar_ = new QProgressBar(this);
  bar_->setObjectName(QStringLiteral("download_bar"));
  bar_->setAccessibleName(QStringLiteral("پیشرفت دانلود"));
  bar_->setRange(0, 0);  // unknown until the first report says otherwise
  // The share is its own label: styles draw a bar's text unevenly right to left.
  bar_->setTextVisible(false);
  bar_->setMinimumHeight(18);
  // Filled from the left, as every bar of the program.
  bar_->setLayoutDirection(Qt::LeftToRight);
  column->addWidget(bar_);

  auto* figures = new QHBoxLayout();
  bytes_label_ = make_role_label(QString(), "caption", this);
  bytes_label_->setObjectName(QStringLiteral("download_bytes"));
  speed_label_ = make_role_label(QString(), "caption", this);
  speed_label_->setObjectName(QStringLiteral("download_speed"));
  percent_label_ = make_role_label(QString(), "small_heading", this);
  percent_label_->setObjectName(QStringLiteral("download_percent"));
  figures->addWidget(bytes_label_);
  figures->addStretch(1);
  figures->addWidget(percent_label_);
  figures->addStretch(1);
  figures->addWidget(speed_label_);
  column->addLayout(figures);

  status_label_ = make_role_label(QStringLiteral("در حال اتصال..."), "muted", this);
  status_label_->setObjectName(QStringLiteral("download_status"));
  column->addWidget(status_label_);

  auto* buttons = new QHBoxLayout();
  cancel_button_ = make_button(QStringLiteral("لغو"), "danger", this);
  cancel_button_->setObjectName(QStringLiteral("download_cancel_button"));
  cancel_button_->setAccessibleName(cancel_button_->text());
  // Buttons in a QDialog are auto-default, so without this the Enter key could cancel the
  // download.
  cancel_button_->setAutoDefault(false);
  buttons->addStretch(1);
  buttons->addWidget(cancel_button_);
  buttons->addStretch(1);
  column->addLayout(buttons);
  connect(cancel_button_, &QPushButton::clicked, this, &DownloadWindow::cancel);

  // Quitting does not wait for the rest of a long file.
  connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &DownloadWindow::cancel);
  // An empty report fills in the figures before the first real one arrives.
  show_progress({});
}

// Covers a window destroyed without being closed. Tokens already handed out stay usable, because
// they share the stop state, but report() still needs a living window.
DownloadWindow::~DownloadWindow() { stop_.request_stop(); }

void DownloadWindow::set_file_name(const QString& name) {
  name_label_->setText(QStringLiteral("📄 ") + ltr_isolated(name));
  name_label_->setAccessibleName(name);
}

void DownloadWindow::report(const downloads::DownloadProgress& progress) {
  {
    std::lock_guard lock(pending_mutex_);
    // Read before the overwrite: a value still waiting means a draw is already queued. If three
    // reports come before the window's thread gets to run, the first queues the draw, the other
    // two replace the value, and the third is what appears.
    const bool posted = pending_.has_value();
    pending_ = progress;
    if (posted) return;
  }
  QMetaObject::invokeMethod(this, &DownloadWindow::draw_pending, Qt::QueuedConnection);
}

void DownloadWindow::draw_pending() {
  std::optional<downloads::DownloadProgress> progress;
  {
    std::lock_guard lock(pending_mutex_);
    // Emptying the slot lets the next report queue a new draw. The lock is released before any
    // widget is touched, so the reporting thread does not wait for drawing.
    progress.swap(pending_);
  }
  if (progress) show_progress(*progress);
}

void DownloadWindow::show_progress(const downloads::DownloadProgress& progress) {
  const double received = static_cast<double>(progress.received);
  if (progress.total > 0) {
    // Capped at 1 in case more bytes arrive than were announced. With 1 MB of 3 MB the share is
    // 0.333, the bar stands at 333 of 1000 and the text reads 33.3%.
    const double share = std::min(1.0, received / static_cast<double>(progress.total));
    bar_->setRange(0, BAR_STEPS);
    bar_->setValue(static_cast<int>(share * BAR_STEPS));
    bar_->setFormat(decimal(share * 100) + QLatin1Char('%'));
    percent_label_->setText(bar_->format());
    bytes_label_->setText(QStringLiteral("دریافت‌شده: ") + ltr_isolated(byte_size_text(received)) +
                          QStringLiteral(" از ") +
                          ltr_isolated(byte_size_text(static_cast<double>(progress.total))));
  } else {
    // An equal minimum and maximum puts the bar in its busy state, and the percentage is cleared
    // because there is no total to divide by.
    bar_->setRange(0, 0);
    bar_->setFormat(QString());
    percent_label_->clear();
    bytes_label_->setText(QStringLiteral("دریافت‌شده: ") + ltr_isolated(byte_size_text(received)));
  }
  speed_label_->setText(QStringLiteral("سرعت: ") +
                        ltr_isolated(byte_size_text(progress.bytes_per_second) + QStringLiteral("/s")));
  // A report drawn after a cancel must not overwrite the cancelling message.
  if (!cancel_requested() && progress.received > 0)
    status_label_->setText(QStringLiteral("در حال دریافت..."));
}

// Reached from the button, closing, Escape and quitting; repeated calls do nothing. It only asks
// for the stop and does not wait for the download to end.
void DownloadWindow::cancel() {
  if (cancel_requested()) return;
  stop_.request_stop();
  cancel_button_->setEnabled(false);
  status_label_->setText(QStringLiteral("در حال لغو..."));
}

void DownloadWindow::closeEvent(QCloseEvent* event) {
  cancel();
  event->accept();
}

// Escape lands here. The base version is not called, so the window stays open and shows that
// cancelling is under way.
void DownloadWindow::reject() { cancel(); }

}  // namespace vidorel::app
