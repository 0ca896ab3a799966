#include "app/cards/advertisement_panel.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QStyle>
#include <QTextDocumentFragment>
#include <QVBoxLayout>
#include <functional>

#include "app/qt_text.h"
#include "app/windows/web_links.h"
#include "services/advertisement.h"
#include "services/update_check.h"

namespace vidorel::app {
namespace {

constexpr int HTML_MARGIN = 6;
// The plain label stands 8 pixels from the sides and 6 from top and bottom.
constexpr int PLAIN_EXTRA_SIDE = 2;

QString download_page() { return qt(services::download_page_url()); }

// Tells a click on one of its links from a click elsewhere on it.
class AdLabel : public QLabel {
 public:
  explicit AdLabel(QWidget* parent) : QLabel(parent) {
    connect(this, &QLabel::linkActivated, this, [this](const QString& link) {
      link_taken_ = true;
      // Only http and https addresses reach the browser, whatever the fragment holds.
      open_web_link(link);
    });
  }

  std::function<void()> on_click;

 protected:
  bool event(QEvent* event) override {
    const bool handled = QLabel::event(event);
    if (event->type() == QEvent::StyleChange) reread_links();
    return handled;
  }

  void mousePressEvent(QMouseEvent* event) override {
    pressed_ = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
    // Kept here, so the frame below never sees the same click as well.
    event->accept();
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    link_taken_ = false;
    QLabel::mouseReleaseEvent(event);
    event->accept();
    const bool clicked =
        pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (clicked && !link_taken_ && on_click) on_click();
  }

 private:
  // Links take the application's link colour when the fragment is read, so
  // a new look reads it again.
  void reread_links() {
    if (textFormat() != Qt::RichText || text().isEmpty()) return;
    const QString fragment = text();
    setText(QString());
    setText(fragment);
  }

  bool pressed_ = false;
  bool link_taken_ = false;
};

}  // namespace

AdvertisementPanel::AdvertisementPanel(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("ad_frame"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(HTML_MARGIN, HTML_MARGIN, HTML_MARGIN, HTML_MARGIN);
  auto* label = new AdLabel(this);
  label->setObjectName(QStringLiteral("ad_label"));
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignTop);
  label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // A screen reader hears what the panel says, never a fixed name.
  setAccessibleName(QStringLiteral("تبلیغات"));
  label->on_click = [this] { open_download_page(); };
  label_ = label;
  layout->addWidget(label_);
  if (!download_page().isEmpty()) {
    setCursor(Qt::PointingHandCursor);
    label_->setCursor(Qt::PointingHandCursor);
  }
}

void AdvertisementPanel::set_html(const QString& html) {
  const bool plain = html.trimmed().isEmpty();
  if (plain) {
    label_->setTextFormat(Qt::PlainText);
    label_->setTextInteractionFlags(Qt::NoTextInteraction);
    label_->setText(qt(services::plain_advertisement_text()));
    label_->setContentsMargins(PLAIN_EXTRA_SIDE, 0, PLAIN_EXTRA_SIDE, 0);
  } else {
    label_->setTextFormat(Qt::RichText);
    label_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    label_->setText(html);
    label_->setContentsMargins(0, 0, 0, 0);
  }
  // The words and the links' addresses, as the panel shows them.
  const QString spoken =
      plain ? label_->text() : QTextDocumentFragment::fromHtml(html).toPlainText().simplified();
  label_->setAccessibleName(spoken);
  QStringList addresses;
  static const QRegularExpression href(QStringLiteral(R"(href\s*=\s*["']([^"']+)["'])"),
                                       QRegularExpression::CaseInsensitiveOption);
  for (auto match = href.globalMatch(html); match.hasNext();) addresses << match.next().captured(1);
  label_->setAccessibleDescription(addresses.join(u' '));
  if (label_->property("plain").toBool() != plain) {
    // The sheet gives the plain label its own face and colour.
    label_->setProperty("plain", plain);
    label_->style()->unpolish(label_);
    label_->style()->polish(label_);
  }
}

bool AdvertisementPanel::shows_plain_label() const { return label_->property("plain").toBool(); }

QLabel* AdvertisementPanel::label() const { return label_; }

void AdvertisementPanel::mouseReleaseEvent(QMouseEvent* event) {
  QFrame::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) open_download_page();
}

void AdvertisementPanel::open_download_page() {
  // No site configured: there is no page to open.
  if (const QString page = download_page(); !page.isEmpty()) open_web_link(page);
}

}  // namespace vidorel::app
