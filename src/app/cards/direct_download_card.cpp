/*
 * Collects one direct link and turns clicks on its two download buttons into signals, leaving the
 * download itself to whoever is connected. Pasting and clearing change the input and report
 * through log_requested. Two switches are kept apart: one locks the input and its buttons, the
 * other the downloads. The IDM button has a second condition, whether the program is found, so the
 * constructor, a language change, window activation and the download switch all go through
 * refresh_idm_button().
 */
#include "app/cards/direct_download_card.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/cards/card_parts.h"
#include "app/cards/entry_menu.h"
#include "app/cards/reflow_row.h"
#include "app/language/language_switch.h"
#include "app/qt_text.h"
#include "app/style/app_style.h"
#include "downloads/idm.h"
#include "i18n/translations.h"

namespace vidorel::app {

DirectDownloadCard::DirectDownloadCard(QWidget* parent) : QFrame(parent) {
  auto* layout = set_up_card(this, "download_card", CARD_PADDING, CARD_LINE_GAP);
  layout->addWidget(card_label(QStringLiteral("🌐 دانلود مستقیم"), "heading", 12, true, this));
  auto* caption = card_label(QStringLiteral("آدرس دانلود مستقیم (HTTP/HTTPS):"), "caption", 10, false, this);
  caption->setWordWrap(true);
  layout->addWidget(caption);

  // The input with its two buttons at its right; on a narrow card the input
  // goes above the buttons.
  auto* line = new ReflowRow(10, COLUMN_GAP, this);
  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(10);
  clear_button_ = make_button(QStringLiteral("🗑 پاک کردن لینک"), "danger", this);
  paste_button_ = make_button(QStringLiteral("📋 چسباندن"), "info", this);
  clear_button_->setObjectName(QStringLiteral("clear_url_button"));
  paste_button_->setObjectName(QStringLiteral("paste_url_button"));
  entry_custom_url_ = make_entry(25, this);
  entry_custom_url_->setObjectName(QStringLiteral("entry_custom_url"));
  entry_custom_url_->setAccessibleName(caption->text());
  // An address reads left to right, while the interface around it runs right to left.
  entry_custom_url_->setLayoutDirection(Qt::LeftToRight);
  caption->setBuddy(entry_custom_url_);
  add_context_menu(entry_custom_url_);
  buttons->addWidget(clear_button_);
  buttons->addWidget(paste_button_);
  buttons->addStretch(1);
  line->add_part(buttons);
  // Beside its buttons only with room for a readable part of the text.
  line->add_part(entry_custom_url_, 1,
                 [this] { return entry_custom_url_->fontMetrics().averageCharWidth() * 18; });
  layout->addWidget(line);

  auto* downloads = new QHBoxLayout();
  downloads->setSpacing(12);
  idm_button_ = make_button(QStringLiteral("⚡ دانلود با IDM"), "primary", this);
  internal_button_ = make_button(QStringLiteral("⬇️ دانلود داخلی"), "success", this);
  idm_button_->setObjectName(QStringLiteral("idm_button"));
  internal_button_->setObjectName(QStringLiteral("internal_button"));
  downloads->addWidget(idm_button_);
  downloads->addWidget(internal_button_);
  downloads->addStretch(1);
  layout->addLayout(downloads);
  layout->addStretch(1);

  connect(paste_button_, &QPushButton::clicked, this, &DirectDownloadCard::on_paste_custom_url);
  connect(clear_button_, &QPushButton::clicked, this, &DirectDownloadCard::on_clear_custom_url);
  // Signal to signal: the click is passed on with no check of the link, so the receiver reads
  // direct_link() and must cope with an empty one.
  connect(internal_button_, &QPushButton::clicked, this, &DirectDownloadCard::download_internal_requested);
  connect(idm_button_, &QPushButton::clicked, this, &DirectDownloadCard::download_idm_requested);
  // The tooltip text is fetched from the translations when it is set, so a language change has to
  // fetch it again.
  connect(&LanguageNotifier::instance(), &LanguageNotifier::language_changed, this,
          &DirectDownloadCard::refresh_idm_button);
  // Gives the IDM button its first state; until this call it is enabled even without the program.
  refresh_idm_button();
}

QString DirectDownloadCard::direct_link() const { return entry_custom_url_->text(); }
void DirectDownloadCard::set_direct_link(const QString& link) { entry_custom_url_->setText(link); }

void DirectDownloadCard::on_paste_custom_url() {
  const QString text = QGuiApplication::clipboard()->text();
  if (text.isEmpty()) return;
  // Replaces the whole input rather than inserting at the cursor, and drops blanks and line breaks
  // copied along at the ends.
  entry_custom_url_->setText(text.trimmed());
  emit log_requested(QStringLiteral("لینک از کلیپ‌بورد چسبانده شد ✅"));
}

void DirectDownloadCard::on_clear_custom_url() {
  entry_custom_url_->clear();
  emit log_requested(QStringLiteral("فیلد لینک پاک شد"));
}

// Leaves the download buttons alone; set_downloads_enabled() controls those.
void DirectDownloadCard::set_inputs_enabled(bool enabled) {
  entry_custom_url_->setEnabled(enabled);
  paste_button_->setEnabled(enabled);
  clear_button_->setEnabled(enabled);
}

void DirectDownloadCard::set_downloads_enabled(bool enabled) {
  // Stored because refresh_idm_button() also runs on its own; without it, activating the window
  // while downloads are locked would enable the button again.
  downloads_enabled_ = enabled;
  internal_button_->setEnabled(enabled);
  refresh_idm_button();
}

void DirectDownloadCard::refresh_idm_button() {
  const bool found = downloads::find_idm().has_value();
  idm_button_->setEnabled(downloads_enabled_ && found);
#ifdef _WIN32
  const char* missing = "idm_not_found";
#else
  const char* missing = "idm_windows_only";
#endif
  // The reason covers only a missing program: with IDM found but downloads locked, the button is
  // disabled and the tooltip empty.
  const QString why = found ? QString() : qt(i18n::t(missing));
  idm_button_->setToolTip(why);
  idm_button_->setAccessibleDescription(why);
}

// Back at the window, the user may have installed IDM meanwhile.
bool DirectDownloadCard::event(QEvent* event) {
  // Qt passes WindowActivate on to the window's visible child widgets, so the card gets it without
  // a filter on the window.
  if (event->type() == QEvent::WindowActivate) refresh_idm_button();
  return QFrame::event(event);
}

}  // namespace vidorel::app
