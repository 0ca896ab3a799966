/*
 * Assembles the main window from its cards and links them to the background work. Clicks and card
 * signals lead to the window's slots; reports from workers come back through interaction_, whose
 * handlers run on the window's thread and end in the log, the progress bar or a message box. The
 * cards must be built before anything is connected or logged, as those steps use the card pointers
 * directly. The window also adapts the link rows to its height: eventFilter notices a change and
 * schedules fit_link_rows. On destruction it waits for both worker threads.
 */
#include "main_window/main_window.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "cards/card_band.h"
#include "cards/card_parts.h"
#include "cards/custom_poster_card.h"
#include "cards/direct_download_card.h"
#include "cards/links_card.h"
#include "cards/log_card.h"
#include "cards/option_cards.h"
#include "cards/progress_bar.h"
#include "cards/save_card.h"
#include "main_window/gui_interaction.h"
#include "main_window/window_placement.h"
#include "main_window/worker_thread.h"
#include "menus/main_menu.h"
#include "qt_text.h"
#include "style/app_style.h"
#include "style/style_roles.h"
#include "translations.h"
#include "update_notice.h"
#include "version.h"
#include "windows/history_window.h"
#include "windows/inbox_window.h"
#include "windows/link_dialog.h"
#include "windows/proxy_window.h"
#include "windows/update_window.h"

namespace vidorel::app {
namespace {

// Pixels between the bands, between the action buttons, and between the actions and the progress
// bar.
constexpr int BAND_GAP = 6;

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  update_title();
  setLayoutDirection(Qt::RightToLeft);
  setMinimumSize(900, 650);
  place_centred(this, QSize(1020, 750));
  install_menu_bar(this);
  install_history_window(this);
  install_updates(this);
  install_link_dialogs(this);
  install_proxy_window(this);
  install_inbox(this);

  // The main frame stands 8 pixels in from the window's left, right and top
  // edges and keeps 10 pixels of padding inside.
  auto* holder = new QWidget(this);
  auto* margin = new QVBoxLayout(holder);
  margin->setContentsMargins(8, 8, 8, 0);
  auto* main_frame = new QWidget(holder);
  main_frame->setObjectName(QStringLiteral("main_frame"));
  margin->addWidget(main_frame);
  auto* row = new QHBoxLayout(main_frame);
  row->setContentsMargins(10, 10, 10, 10);
  row->setSpacing(10);
  // The window runs right to left, so the first widget, the main card, stands at the right. It
  // takes all width the fixed side panel leaves: at the minimum of 900 that is 900 - 16 - 20 - 10
  // - 340 = 514 pixels.
  row->addWidget(build_main_card(), 1);
  row->addWidget(build_side_panel());
  setCentralWidget(holder);

  // The handlers capture the window, which is also the target object, so they run on its thread
  // and may touch widgets. A worker that asks or shows a box stays blocked until the handler
  // returns.
  interaction_ = std::make_unique<GuiInteraction>(
      this,
      InterfaceHandlers{
          .log = [this](const QString& line) { log_message(line); },
          .progress = [this](int value, int maximum) { on_run_progress(value, maximum); },
          .ask = [this](const QString& title, const QString& text) { return ask_question(title, text); },
          .error = [this](const QString& title,
                          const QString& text) { show_message(QMessageBox::Critical, title, text); },
          .info = [this](const QString& title,
                         const QString& text) { show_message(QMessageBox::Information, title, text); },
      });
  run_thread_ = new WorkerThread(this);
  download_thread_ = new WorkerThread(this);
  connect(run_thread_, &WorkerThread::finished, this, &MainWindow::on_run_finished);
  // The end of a download gives the download buttons back only when no run is in progress. The
  // signal comes after that, so its receivers see the updated card.
  connect(download_thread_, &WorkerThread::finished, this, [this] {
    download_card_->set_downloads_enabled(!run_in_progress());
    emit download_finished();
  });
  connect_logs();
  connect(log_card_, &LogCard::reset_requested, this, &MainWindow::reset_program);
  name_controls_by_text(this);

  // Needs log_card_, which build_side_panel has created by now.
  log_message(qt(i18n::t("ready")));
}

MainWindow::~MainWindow() {
  // Work still under way gets "no" to its questions and no more boxes.
  closing_ = true;
  // The waits come while the cards and interaction_ still exist, as members are destroyed only
  // after this body. Events have to be served meanwhile: a worker blocked in a question or a box
  // needs this thread to run its call, and a plain wait would deadlock.
  run_thread_->wait_serving_events();
  download_thread_->wait_serving_events();
}

namespace {

// Asks for the height of its content, so that on a tall window the space left
// over goes below the actions instead of into the scrolled area; on a short
// window it gives way and scrolls.
class FittingScrollArea : public QScrollArea {
 public:
  using QScrollArea::QScrollArea;
  // QScrollArea's own hint is capped at a size based on the font, which would make a tall content
  // scroll although there is room. The height is taken for the current width where the content has
  // wrapping text, and the frame is added at top and bottom.
  QSize sizeHint() const override {
    const QWidget* content = widget();
    if (!content) return QScrollArea::sizeHint();
    const int width = viewport()->width();
    const int height = content->hasHeightForWidth() && width > 0 ? content->heightForWidth(width)
                                                                 : content->sizeHint().height();
    return {content->sizeHint().width(), height + 2 * frameWidth()};
  }
  // The least height before the layout stops shrinking the area; the width stays the base class's.
  QSize minimumSizeHint() const override { return {QScrollArea::minimumSizeHint().width(), 120}; }
};

}  // namespace

// Builds the card from top to bottom: the scrolled content, the actions, the bar and a stretch.
// The card starts without a parent and gets one when the constructor adds it to its row. This sets
// most of the card pointers, so connect_logs and fit_link_rows depend on it.
QWidget* MainWindow::build_main_card() {
  // make_card gives the card its padding of 10; the bands stand 6 apart.
  auto* card = make_card("main_card", 10, nullptr);
  auto* card_layout = new QVBoxLayout(card);
  card_layout->setContentsMargins(0, 0, 0, 0);
  card_layout->setSpacing(0);

  // The header and the bands scroll on a short window; the actions and the
  // bar below them stay in view whatever the window's height and the fonts.
  auto* content = new QWidget();
  // Created without a parent; setWidget below makes the scroll area its owner.
  content->setObjectName(QStringLiteral("main_content"));
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(BAND_GAP);

  auto* title = card_label(QStringLiteral("🎬 لینک IMDb فیلم‌ها را وارد کنید:"),
                           "title", 16, true, content);
  title->setWordWrap(true);
  title->setAlignment(Qt::AlignCenter);
  auto* version = card_label(QStringLiteral("نسخه ") + qt(VERSION), "version", 9, false, content);
  auto* header = new QVBoxLayout();
  header->setSpacing(0);
  header->addWidget(title);
  header->addWidget(version, 0, Qt::AlignHCenter);
  layout->addLayout(header);

  links_card_ = new LinksCard(content);
  layout->addWidget(links_card_);

  trailer_card_ = new TrailerCard(content);
  poster_card_ = new CustomPosterCard(content);
  layout->addWidget(new CardBand(poster_card_, trailer_card_, content));

  save_card_ = new SaveCard(content);
  download_card_ = new DirectDownloadCard(content);
  layout->addWidget(new CardBand(download_card_, save_card_, content));

  icon_card_ = new IconCard(content);
  mode_card_ = new ModeCard(content);
  layout->addWidget(new CardBand(mode_card_, icon_card_, content));

  auto* scroll = new FittingScrollArea(card);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Preferred instead of a scroll area's usual Expanding: the hint is the height wanted, and the
  // area may shrink below it when the window is short.
  scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  scroll->setObjectName(QStringLiteral("main_scroll"));
  main_scroll_ = scroll;
  // main_card_ is the scrolled content, not the outer frame named "main_card". fit_link_rows
  // measures this widget's height.
  main_card_ = content;
  main_viewport_ = scroll->viewport();
  // The two filters cover both reasons to fit again: the viewport reports a new size, the content
  // a changed layout.
  scroll->viewport()->installEventFilter(this);
  content->installEventFilter(this);
  scroll->setWidget(content);
  // The card shows through: setWidget gives the content a background of its own.
  content->setAutoFillBackground(false);
  set_role(content, "inner");
  scroll->setAutoFillBackground(false);
  scroll->viewport()->setAutoFillBackground(false);
  card_layout->addWidget(scroll);

  add_gap(card_layout, 15);
  auto* action_frame = new QWidget(card);
  action_frame->setObjectName(QStringLiteral("action_frame"));
  auto* actions = new QVBoxLayout(action_frame);
  actions->setContentsMargins(0, 0, 0, 0);
  actions->setSpacing(BAND_GAP);
  save_movies_btn_ = make_button(QStringLiteral("🚀 ساخت پوشه و دانلود"), "success", action_frame);
  show_info_btn_ = make_button(QStringLiteral("📋 نمایش اطلاعات برای اشتراک"), "info", action_frame);
  preview_btn_ = make_button(QStringLiteral("🔍 پیش‌نمایش"), "info", action_frame);
  save_movies_btn_->setObjectName(QStringLiteral("save_movies_btn"));
  preview_btn_->setObjectName(QStringLiteral("preview_btn"));
  show_info_btn_->setObjectName(QStringLiteral("show_info_btn"));
  save_movies_btn_->setFont(app_font(11, true));
  // The preview sits beside the build button: the same inputs, nothing made.
  auto* build_row = new QHBoxLayout();
  build_row->setSpacing(BAND_GAP);
  // The stretches on both sides keep the pair of buttons centred at their own widths.
  build_row->addStretch(1);
  build_row->addWidget(save_movies_btn_);
  build_row->addWidget(preview_btn_);
  build_row->addStretch(1);
  actions->addLayout(build_row);
  actions->addWidget(show_info_btn_, 0, Qt::AlignHCenter);
  card_layout->addWidget(action_frame);
  add_gap(card_layout, BAND_GAP);

  auto* progress_frame = new QWidget(card);
  progress_frame->setObjectName(QStringLiteral("progress_frame"));
  auto* progress = new QVBoxLayout(progress_frame);
  progress->setContentsMargins(0, 0, 0, 0);
  progress_bar_ = new ProgressBar(progress_frame);
  progress->addWidget(progress_bar_);
  card_layout->addWidget(progress_frame);
  // Collects the height nobody needs below the bar. fit_link_rows counts this space as room into
  // which the scrolled area can still grow.
  card_layout->addStretch(1);

  connect(save_movies_btn_, &QPushButton::clicked, this, &MainWindow::save_movies);
  connect(preview_btn_, &QPushButton::clicked, this, &MainWindow::preview_movies);
  connect(show_info_btn_, &QPushButton::clicked, this, &MainWindow::show_movie_info_window);
  connect(download_card_, &DirectDownloadCard::download_internal_requested, this,
          &MainWindow::on_download_internal);
  connect(download_card_, &DirectDownloadCard::download_idm_requested, this, &MainWindow::on_download_idm);
  return card;
}

// The log and the widget below it have equal stretch, so they share the height beyond what each
// needs. The fixed width means that widening the window benefits the main card alone.
QWidget* MainWindow::build_side_panel() {
  auto* side_panel = new QWidget(this);
  side_panel->setObjectName(QStringLiteral("side_panel"));
  side_panel->setFixedWidth(340);
  auto* layout = new QVBoxLayout(side_panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  log_card_ = new LogCard(side_panel);
  layout->addWidget(log_card_, 1);
  // The advertisement panel goes here.
  auto* placeholder = new QWidget(side_panel);
  placeholder->setObjectName(QStringLiteral("advertisement_placeholder"));
  layout->addWidget(placeholder, 1);
  return side_panel;
}

// The cards only emit their lines, and the window passes them to the log card, so no card needs to
// know it. A refused poster is shown in a box as well.
void MainWindow::connect_logs() {
  connect(links_card_, &LinksCard::log_requested, this, &MainWindow::log_message);
  connect(poster_card_, &CustomPosterCard::log_requested, this, &MainWindow::log_message);
  connect(poster_card_, &CustomPosterCard::poster_refused, this,
          [this](const QString& text) { show_message(QMessageBox::Critical, QStringLiteral("خطا"), text); });
  connect(download_card_, &DirectDownloadCard::log_requested, this, &MainWindow::log_message);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // Compared, never followed: the filter also sees the widgets' last events.
  if ((watched == main_viewport_ && event->type() == QEvent::Resize) ||
      (watched == main_card_ && event->type() == QEvent::LayoutRequest)) {
    // Once the layouts in progress have settled, so the sizes read are current.
    if (!fit_pending_) {
      // Many events can arrive in one layout round; the flag folds them into a single pass. The
      // zero timer fires once control is back in the event loop, and is dropped if the window is
      // destroyed first.
      fit_pending_ = true;
      QTimer::singleShot(0, this, &MainWindow::fit_link_rows);
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void MainWindow::fit_link_rows() {
  // Cleared first, so a layout change caused by this pass can schedule another one.
  fit_pending_ = false;
  // Applies any pending layout of the content, since the heights below would otherwise be old
  // ones.
  main_card_->layout()->activate();
  // The card's height with every row shown, from its height under the limit in force.
  const int full = links_card_->rows_full_height();
  const int shown = links_card_->rows_shown_height();
  const int width = main_scroll_->viewport()->width();
  const int card_height =
      main_card_->hasHeightForWidth() ? main_card_->heightForWidth(width) : main_card_->sizeHint().height();
  // The scrolled area may grow into the room left below the bar.
  const QWidget* frame = main_scroll_->parentWidget();
  const QWidget* progress_frame = progress_bar_->parentWidget();
  // Both rectangles are in the card's coordinates, as the bar's frame is a direct child of it. The
  // result is the height of the free space under the bar, or 0 when there is none.
  const int spare = std::max(0, frame->contentsRect().bottom() - progress_frame->geometry().bottom());
  const int available = main_scroll_->viewport()->height() + spare;
  // Replaces the rows' present height with their full one and compares the total with the room.
  // With a card of 700, rows shown at 200 of 300 and 650 available, the overflow is 700 - 200 +
  // 300 - 650 = 150, so the limit becomes 150. The next pass finds a card of 650 with rows at 150
  // and gets 150 again, so repeated passes settle. When everything fits, -1 is passed instead of a
  // height.
  const int overflow = card_height - shown + full - available;
  // Never below the rows' least height, even when the bands must scroll as well.
  links_card_->limit_rows_height(overflow > 0 ? std::max(0, full - overflow) : -1);
  // The content's height may have changed with the limit, so the card's layout has to ask for the
  // area's size hint again.
  main_scroll_->updateGeometry();
}

void MainWindow::update_title() { setWindowTitle(qt(services::update_title())); }

// The window's one way to the log card: workers' lines, the cards' signals and the constructor's
// first line all pass here.
void MainWindow::log_message(const QString& message) { log_card_->log_message(message); }

}  // namespace vidorel::app
