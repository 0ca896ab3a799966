#include "cards/direct_download_card.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "cards/entry_menu.h"
#include "style/app_style.h"

namespace vidorel::app {

DirectDownloadCard::DirectDownloadCard(QWidget* parent) : QFrame(parent) {
  auto* layout = set_up_card(this, "download_card");
  layout->addWidget(make_label(QStringLiteral("🌐 دانلود مستقیم"), LabelLook::heading, this));
  layout->addWidget(make_label(QStringLiteral("آدرس دانلود مستقیم (HTTP/HTTPS):"), LabelLook::caption, this));

  auto* line = new QHBoxLayout();
  line->setSpacing(10);
  clear_button_ = make_button(QStringLiteral("🗑 پاک کردن لینک"), "danger", this);
  paste_button_ = make_button(QStringLiteral("📋 چسباندن"), "info", this);
  clear_button_->setObjectName(QStringLiteral("clear_url_button"));
  paste_button_->setObjectName(QStringLiteral("paste_url_button"));
  entry_custom_url = make_entry(25, this);
  entry_custom_url->setObjectName(QStringLiteral("entry_custom_url"));
  entry_custom_url->setLayoutDirection(Qt::LeftToRight);
  add_context_menu(entry_custom_url);
  line->addWidget(clear_button_);
  line->addWidget(paste_button_);
  line->addWidget(entry_custom_url, 1);
  layout->addLayout(line);

  auto* downloads = new QHBoxLayout();
  downloads->setSpacing(12);
  idm_button = make_button(QStringLiteral("⚡ دانلود با IDM"), "primary", this);
  internal_button = make_button(QStringLiteral("⬇️ دانلود داخلی"), "success", this);
  idm_button->setObjectName(QStringLiteral("idm_button"));
  internal_button->setObjectName(QStringLiteral("internal_button"));
  downloads->addWidget(idm_button);
  downloads->addWidget(internal_button);
  downloads->addStretch(1);
  layout->addLayout(downloads);
  layout->addStretch(1);

  connect(paste_button_, &QPushButton::clicked, this, &DirectDownloadCard::on_paste_custom_url);
  connect(clear_button_, &QPushButton::clicked, this, &DirectDownloadCard::on_clear_custom_url);
  connect(internal_button, &QPushButton::clicked, this, &DirectDownloadCard::download_internal_requested);
  connect(idm_button, &QPushButton::clicked, this, &DirectDownloadCard::download_idm_requested);
}

void DirectDownloadCard::on_paste_custom_url() {
  const QString text = QGuiApplication::clipboard()->text();
  if (text.isEmpty()) return;
  entry_custom_url->setText(text.trimmed());
  emit log_requested(QStringLiteral("لینک از کلیپ‌بورد چسبانده شد ✅"));
}

void DirectDownloadCard::on_clear_custom_url() {
  entry_custom_url->clear();
  emit log_requested(QStringLiteral("فیلد لینک پاک شد"));
}

void DirectDownloadCard::set_inputs_enabled(bool enabled) {
  entry_custom_url->setEnabled(enabled);
  paste_button_->setEnabled(enabled);
  clear_button_->setEnabled(enabled);
}

void DirectDownloadCard::set_downloads_enabled(bool enabled) {
  internal_button->setEnabled(enabled);
  idm_button->setEnabled(enabled);
}

}  // namespace vidorel::app
