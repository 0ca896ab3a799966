#include "app/main_window/main_window.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include "app/cards/advertisement_panel.h"
#include "app/cards/card_band.h"
#include "app/cards/card_parts.h"
#include "app/cards/custom_poster_card.h"
#include "app/cards/direct_download_card.h"
#include "app/cards/links_card.h"
#include "app/cards/log_card.h"
#include "app/cards/option_cards.h"
#include "app/cards/progress_bar.h"
#include "app/cards/save_card.h"
#include "app/main_window/gui_interaction.h"
#include "app/main_window/window_placement.h"
#include "app/main_window/worker_thread.h"
#include "app/menus/main_menu.h"
#include "app/qt_text.h"
#include "app/style/app_style.h"
#include "app/style/style_roles.h"
#include "app/windows/about_window.h"
#include "app/windows/help_window.h"
#include "app/windows/history_window.h"
#include "app/windows/inbox_window.h"
#include "app/windows/link_dialog.h"
#include "app/windows/message_box.h"
#include "app/windows/proxy_window.h"
#include "app/windows/update_window.h"
#include "i18n/translations.h"
#include "services/update_notice.h"
#include "version.h"

namespace vidorel::app {
namespace {

// Pixels between the bands, between the action buttons, and between the actions and the progress
// bar.
constexpr int BAND_GAP = 6;

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  update_title();
  setLayoutDirection(Qt::RightToLeft);
  // The least size gives way on a small screen, where the cards scroll.
  setMinimumSize(fitted_size(this, QSize(900, 650)));
  place_centred(this, QSize(1020, 750));
  auto* menu = install_menu_bar(this);
  menu->set_command(MenuCommand::about, [this] { show_about(this); });
  menu->set_command(MenuCommand::help, [this] { show_help(this); });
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
  row->addWidget(build_main_card(), 1);
  row->addWidget(build_side_panel());
  setCentralWidget(holder);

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
  connect(download_thread_, &WorkerThread::finished, this, [this] {
    download_card_->set_downloads_enabled(!run_in_progress());
    emit download_finished();
  });
  connect_logs();
  connect(log_card_, &LogCard::reset_requested, this, &MainWindow::reset_program);
  name_controls_by_text(this);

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

// The trailer and mode cards, one above the other: wide enough that the
// collection option wraps into two lines, not four, and the radios show whole.
class OptionColumn : public QWidget {
 public:
  using QWidget::QWidget;
  QSize minimumSizeHint() const override {
    const int text =
        QFontMetrics(app_font(10))
            .horizontalAdvance(QStringLiteral("ساخت پوشه برای تمام فیلم‌ها"));
    return QWidget::minimumSizeHint().expandedTo(QSize(text + 44, 0));
  }
};

// The title with the version beside it, on its base line, rather than under
// it: the line it saves keeps the last band in view at the opening size.
QHBoxLayout* make_header(QWidget* content) {
  auto* title = card_label(QStringLiteral("🎬 لینک IMDb فیلم‌ها را وارد کنید:"),
                           "title", 16, true, content);
  title->setAlignment(Qt::AlignCenter);
  auto* version = card_label(QStringLiteral("نسخه ") + qt(VERSION), "version", 9, false, content);
  auto* header = new QHBoxLayout();
  header->setSpacing(10);
  header->addStretch(1);
  header->addWidget(title, 0, Qt::AlignBottom);
  header->addWidget(version, 0, Qt::AlignBottom);
  header->addStretch(1);
  return header;
}

QScrollArea* wrap_in_scroll_area(QWidget* content, QWidget* card) {
  auto* scroll = new FittingScrollArea(card);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  scroll->setObjectName(QStringLiteral("main_scroll"));
  scroll->setWidget(content);
  // The card shows through: setWidget gives the content a background of its own.
  content->setAutoFillBackground(false);
  set_role(content, "inner");
  scroll->setAutoFillBackground(false);
  scroll->viewport()->setAutoFillBackground(false);
  return scroll;
}

}  // namespace

QWidget* MainWindow::build_main_card() {
  // make_card gives the card its padding of 10; the bands stand 6 apart.
  auto* card = make_card("main_card", 10, nullptr);
  auto* card_layout = new QVBoxLayout(card);
  card_layout->setContentsMargins(0, 0, 0, 0);
  card_layout->setSpacing(0);
  // The header and the bands scroll on a short window; the actions and the
  // bar below them stay in view whatever the window's height and the fonts.
  card_layout->addWidget(wrap_in_scroll_area(build_card_content(), card));
  add_gap(card_layout, 15);
  card_layout->addWidget(build_actions(card));
  add_gap(card_layout, BAND_GAP);
  card_layout->addWidget(build_progress(card));
  card_layout->addStretch(1);
  connect_main_card();
  return card;
}

QWidget* MainWindow::build_card_content() {
  auto* content = new QWidget();
  content->setObjectName(QStringLiteral("main_content"));
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(BAND_GAP);
  layout->addLayout(make_header(content));

  links_card_ = new LinksCard(content);
  layout->addWidget(links_card_);
  layout->addWidget(build_poster_band(content));
  save_card_ = new SaveCard(content);
  download_card_ = new DirectDownloadCard(content);
  layout->addWidget(new CardBand(download_card_, save_card_, content));
  icon_card_ = new IconCard(content);
  layout->addWidget(icon_card_);
  layout->addStretch(1);
  return content;
}

QWidget* MainWindow::build_poster_band(QWidget* content) {
  // The short trailer and mode cards share the column beside the tall custom
  // poster card, and the icon card takes a band of its own with its two
  // options side by side, so that at the opening size every card is in view.
  poster_card_ = new CustomPosterCard(content);
  auto* option_column = new OptionColumn(content);
  option_column->setObjectName(QStringLiteral("option_column"));
  auto* options = new QVBoxLayout(option_column);
  options->setContentsMargins(0, 0, 0, 0);
  options->setSpacing(BAND_GAP);
  trailer_card_ = new TrailerCard(option_column);
  mode_card_ = new ModeCard(option_column);
  options->addWidget(trailer_card_);
  options->addWidget(mode_card_, 1);
  return new CardBand(poster_card_, option_column, content);
}

QWidget* MainWindow::build_actions(QWidget* card) {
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
  // One centred line: the build button, the preview beside it (the same
  // inputs, nothing made) and the share button.
  auto* build_row = new QHBoxLayout();
  build_row->setSpacing(BAND_GAP);
  build_row->addStretch(1);
  build_row->addWidget(save_movies_btn_);
  build_row->addWidget(preview_btn_);
  build_row->addWidget(show_info_btn_);
  build_row->addStretch(1);
  actions->addLayout(build_row);
  return action_frame;
}

QWidget* MainWindow::build_progress(QWidget* card) {
  auto* progress_frame = new QWidget(card);
  progress_frame->setObjectName(QStringLiteral("progress_frame"));
  auto* progress = new QVBoxLayout(progress_frame);
  progress->setContentsMargins(0, 0, 0, 0);
  progress_bar_ = new ProgressBar(progress_frame);
  progress->addWidget(progress_bar_);
  return progress_frame;
}

void MainWindow::connect_main_card() {
  connect(save_movies_btn_, &QPushButton::clicked, this, &MainWindow::save_movies);
  connect(preview_btn_, &QPushButton::clicked, this, &MainWindow::preview_movies);
  connect(show_info_btn_, &QPushButton::clicked, this, &MainWindow::show_movie_info_window);
  // The keys press the buttons, so a disabled button is a disabled key.
  for (const QKeySequence& keys :
       {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
    auto* build = new QShortcut(keys, this);
    build->setObjectName(QStringLiteral("build_shortcut"));
    connect(build, &QShortcut::activated, this, [this] {
      if (save_movies_btn_->isEnabled()) save_movies_btn_->click();
    });
  }
  auto* add_row = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), this);
  add_row->setObjectName(QStringLiteral("add_link_shortcut"));
  connect(add_row, &QShortcut::activated, this, [this] {
    auto* add = links_card_->findChild<QPushButton*>(QStringLiteral("add_url_button"));
    if (add && add->isEnabled()) add->click();
  });
  connect(download_card_, &DirectDownloadCard::download_internal_requested, this,
          &MainWindow::on_download_internal);
  connect(download_card_, &DirectDownloadCard::download_idm_requested, this, &MainWindow::on_download_idm);
}

QWidget* MainWindow::build_side_panel() {
  auto* side_panel = new QWidget(this);
  side_panel->setObjectName(QStringLiteral("side_panel"));
  side_panel->setFixedWidth(340);
  auto* layout = new QVBoxLayout(side_panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  log_card_ = new LogCard(side_panel);
  layout->addWidget(log_card_, 1);
  // Off the screen until its content comes, its share of the column kept
  // so that the log card does not change height when it shows.
  ad_panel_ = new AdvertisementPanel(side_panel);
  QSizePolicy held = ad_panel_->sizePolicy();
  held.setRetainSizeWhenHidden(true);
  ad_panel_->setSizePolicy(held);
  ad_panel_->hide();
  layout->addWidget(ad_panel_, 1);
  return side_panel;
}

void MainWindow::set_advertisement_html(const QString& html) {
  ad_panel_->set_html(html);
  ad_panel_->show();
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

folders::Answer MainWindow::ask_question(const QString& title, const QString& text) {
  if (closing_) return folders::Answer::no;
  return app::ask_yes_no(this, title, text) ? folders::Answer::yes : folders::Answer::no;
}

void MainWindow::show_message(QMessageBox::Icon icon, const QString& title, const QString& text) {
  if (closing_) return;
  app::show_message(this, icon, title, text);
}

void MainWindow::update_title() { setWindowTitle(qt(services::update_title())); }

// The window's one way to the log card: workers' lines, the cards' signals and the constructor's
// first line all pass here.
void MainWindow::log_message(const QString& message) { log_card_->log_message(message); }

}  // namespace vidorel::app
