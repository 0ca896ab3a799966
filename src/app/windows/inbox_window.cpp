/*
 * Fetches the service's messages on a worker and shows them as cards that can be deleted one by
 * one. Inbox opens an InboxWindow with a waiting note, queues the fetch, and hands the result to
 * show_messages on the interface thread. The window gets its OffThread function from Inbox, so
 * deletions pass through the same queue. Work runs in two halves: the first calls the service and
 * touches no widget, the function it returns updates the widgets. The count and blinking are
 * refreshed after the fetch.
 */
#include "app/windows/inbox_window.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <exception>

#include "app/main_window/main_window.h"
#include "app/menus/main_menu.h"
#include "app/qt_text.h"
#include "app/windows/inbox_blink.h"
#include "app/windows/web_links.h"
#include "common/log.h"
#include "services/messages.h"

namespace vidorel::app {
namespace {

constexpr int TEXT_LINES = 4;
// angleDelta counts eighths of a degree, and a usual wheel notch turns 15 degrees: 15 * 8 = 120.
constexpr int WHEEL_NOTCH = 120;
// Links keep one colour whatever the theme; the sheet cannot reach a text's own formats.
constexpr const char* LINK_COLOUR = "#00b4d8";

// The fallback serves both a missing member and one that is not a string, so a malformed message
// still gets a card.
std::string member_text(const Json& message, const char* key, const char* fallback) {
  const auto found = message.find(key);
  return found != message.end() && found->is_string() ? found->get<std::string>() : std::string(fallback);
}

// One unit (a tenth of the visible list) per notch of the wheel, wherever
// the pointer is in the list.
class MessageList : public QScrollArea {
 public:
  using QScrollArea::QScrollArea;

  void turn_wheel(QWheelEvent* event) {
    // Fine wheels and touchpads send parts of a notch, so the remainder is kept between events.
    // Two turns of 60 give 0 notches and then 1; a turn of 180 gives 1 and leaves 60 pending.
    pending_ += event->angleDelta().y();
    const int notches = pending_ / WHEEL_NOTCH;
    pending_ -= notches * WHEEL_NOTCH;
    QScrollBar* bar = verticalScrollBar();
    // A positive delta scrolls up, hence the minus. In a viewport 400 pixels high one notch moves
    // 40 pixels; the minimum of 1 keeps a very low viewport scrolling.
    bar->setValue(bar->value() - notches * std::max(1, viewport()->height() / 10));
    event->accept();
  }

 protected:
  void wheelEvent(QWheelEvent* event) override { turn_wheel(event); }

 private:
  int pending_ = 0;
};

// Selectable with the mouse, links clickable; keys do nothing, and the wheel
// scrolls the list rather than the four lines.
class MessageText : public QTextBrowser {
 public:
  using QTextBrowser::QTextBrowser;

 protected:
  void keyPressEvent(QKeyEvent* event) override { event->accept(); }
  // A copied link keeps none of the joiners that hold it on one line.
  QMimeData* createMimeDataFromSelection() const override {
    auto* data = new QMimeData;
    data->setText(without_direction_marks(textCursor().selection().toPlainText()));
    return data;
  }
  void wheelEvent(QWheelEvent* event) override {
    // The text lies several parents below the list (card, content, viewport), so the chain is
    // climbed until a MessageList is found. Outside such a list the event is left to the parent.
    for (QWidget* above = parentWidget(); above != nullptr; above = above->parentWidget()) {
      if (auto* list = dynamic_cast<MessageList*>(above)) {
        list->turn_wheel(event);
        return;
      }
    }
    event->ignore();
  }
};

// Marks each address at the place it was found; an address seen before is
// left plain, so a repeated one is a link only the first time.
void mark_links(QTextBrowser* box, const std::string& text) {
  const auto urls = services::extract_urls(text);
  std::vector<std::string> marked;
  QTextCursor from(box->document());
  for (const auto& url : urls) {
    // The document holds the addresses with their joiners, so the search must use the same
    // unbroken form; the plain address would not be found.
    QTextCursor found = box->document()->find(unbroken(qt(url)), from, QTextDocument::FindCaseSensitively);
    if (found.isNull()) continue;
    // Moves past this match even when the address is a repeat, so the next search starts behind it
    // and finds the following occurrence.
    from = found;
    from.clearSelection();
    if (std::find(marked.begin(), marked.end(), url) != marked.end()) continue;
    QTextCharFormat link;
    link.setAnchor(true);
    // For addresses A, B, A the first two get the hrefs "0" and "1", which are their places in
    // `marked`; the third gets none.
    link.setAnchorHref(QString::number(marked.size()));
    link.setForeground(box->palette().link());
    link.setFontUnderline(true);
    found.mergeCharFormat(link);
    marked.push_back(url);
  }
  // The href is the address's number, so no text of the message becomes a target itself.
  QObject::connect(box, &QTextBrowser::anchorClicked, box, [marked](const QUrl& target) {
    bool number = false;
    const auto index = target.toString().toULongLong(&number);
    if (number && index < marked.size()) open_web_link(qt(marked[index]));
  });
}

QTextBrowser* make_message_text(const std::string& text, QWidget* parent) {
  auto* box = new MessageText(parent);
  box->setObjectName(QStringLiteral("inbox_text"));
  box->setAccessibleName(QStringLiteral("متن پیام"));
  box->setFrameShape(QFrame::NoFrame);
  // The box must not follow a link itself, since an href is only a number here; the anchorClicked
  // handler in mark_links opens the address.
  box->setOpenLinks(false);
  box->setContextMenuPolicy(Qt::NoContextMenu);
  box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
  box->setLineWrapMode(QTextEdit::WidgetWidth);
  box->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  box->viewport()->setCursor(Qt::IBeamCursor);
  QPalette palette = box->palette();
  palette.setColor(QPalette::Link, QColor(QString::fromLatin1(LINK_COLOUR)));
  box->setPalette(palette);
  // Applies the style sheet now, so the link colour read in mark_links and the font metrics used
  // for the height are the final ones.
  box->ensurePolished();
  // Each address on one line: the text wraps before it, not inside it.
  QString shown = qt(text);
  auto urls = services::extract_urls(text);
  // Longest first: if one address is the beginning of another, replacing the short one first would
  // put joiners into part of the long one, which would then no longer match.
  std::sort(urls.begin(), urls.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
  for (const auto& url : urls)
    if (shown.contains(qt(url))) shown.replace(qt(url), unbroken(qt(url)));
  box->setPlainText(shown);
  mark_links(box, text);
  const int margin = static_cast<int>(box->document()->documentMargin());
  // Room for four lines whatever the message's length. With a line spacing of 18, a document
  // margin of 4 and no frame this is 72 + 8 = 80 pixels.
  box->setFixedHeight(box->fontMetrics().lineSpacing() * TEXT_LINES + 2 * margin + 2 * box->frameWidth());
  return box;
}

}  // namespace

InboxWindow::InboxWindow(QWidget* parent, OffThread off_thread)
    : QDialog(parent), off_thread_(std::move(off_thread)) {
  setObjectName(QStringLiteral("inbox_window"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("📬 صندوق پیام‌ها"));
  resize(620, 520);
  setMinimumSize(450, 400);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new QFrame(this);
  header->setObjectName(QStringLiteral("inbox_header"));
  header->setFixedHeight(56);
  auto* header_row = new QHBoxLayout(header);
  header_row->setContentsMargins(20, 14, 20, 14);
  auto* heading = new QLabel(QStringLiteral("📬 صندوق پیام‌ها"), header);
  heading->setObjectName(QStringLiteral("inbox_heading"));
  header_row->addWidget(heading);
  header_row->addStretch(1);
  column->addWidget(header);

  auto* list = new QFrame(this);
  list->setObjectName(QStringLiteral("inbox_list"));
  auto* list_column = new QVBoxLayout(list);
  list_column->setContentsMargins(16, 16, 16, 16);
  scroll_ = new MessageList(list);
  scroll_->setObjectName(QStringLiteral("inbox_scroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The bar was dressed when the area made it; dressed again under its name.
  QScrollBar* bar = scroll_->verticalScrollBar();
  bar->setObjectName(QStringLiteral("inbox_scroll_bar"));
  bar->style()->unpolish(bar);
  bar->style()->polish(bar);
  auto* content = new QWidget(scroll_);
  content->setObjectName(QStringLiteral("inbox_cards"));
  content->setAttribute(Qt::WA_StyledBackground);
  cards_ = new QVBoxLayout(content);
  cards_->setContentsMargins(0, 6, 0, 6);
  cards_->setSpacing(12);
  // This stretch stays the last item and pushes the cards to the top; show_messages relies on it
  // being there.
  cards_->addStretch(1);
  scroll_->setWidget(content);
  list_column->addWidget(scroll_);
  column->addWidget(list, 1);
}

void InboxWindow::clear_list() {
  // Deletes notes and cards alike. Deleting a widget also takes it out of the layout, while the
  // stretch and the layout itself are no widgets and remain.
  for (auto* widget : scroll_->widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete widget;
}

void InboxWindow::show_note(const QString& text) {
  clear_list();
  auto* note = new QLabel(text, scroll_->widget());
  note->setObjectName(QStringLiteral("inbox_empty"));
  note->setAlignment(Qt::AlignCenter);
  cards_->insertWidget(0, note);
}

void InboxWindow::show_loading() { show_note(QStringLiteral("در حال دریافت پیام‌ها…")); }

void InboxWindow::show_messages(const std::vector<Json>& messages) {
  if (messages.empty()) {
    show_note(QStringLiteral("پیامی وجود ندارد."));
    return;
  }
  clear_list();
  // Inserting before the last item keeps the order of the messages: the first card goes to index
  // 0, the second to 1, with the stretch behind them.
  for (const auto& message : messages) cards_->insertWidget(cards_->count() - 1, make_message_card(message));
}

QFrame* InboxWindow::make_message_card(const Json& message) {
  auto* card = new QFrame(scroll_->widget());
  card->setObjectName(QStringLiteral("inbox_card"));
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(16, 14, 16, 14);
  column->setSpacing(8);

  const std::string type = member_text(message, "message_type", "info");
  const auto style = services::message_style(type);
  auto* top = new QHBoxLayout();
  auto* title = new QLabel(qt(style.icon + " " + style.title), card);
  title->setObjectName(QStringLiteral("inbox_card_title"));
  // The sheet colours the title by its type; any unknown type reads as info.
  const bool known = type == "error" || type == "warning" || type == "success";
  title->setProperty("messageType", qt(known ? type : "info"));
  top->addWidget(title);
  top->addStretch(1);
  auto* remove = new QPushButton(QStringLiteral("🗑"), card);
  remove->setObjectName(QStringLiteral("inbox_delete"));
  // The button shows a sign only; a screen reader says what it does.
  remove->setAccessibleName(QStringLiteral("حذف پیام"));
  remove->setToolTip(remove->accessibleName());
  remove->setFlat(true);
  remove->setCursor(Qt::PointingHandCursor);
  // The message is captured by value, as the caller's list is gone by the time the button is
  // clicked.
  connect(remove, &QPushButton::clicked, this, [this, card, message] { delete_card(card, message); });
  top->addWidget(remove);
  column->addLayout(top);

  column->addWidget(make_message_text(member_text(message, "message", ""), card));
  return card;
}

void InboxWindow::delete_card(QFrame* card, const Json& message) {
  auto* remove = card->findChild<QPushButton*>(QStringLiteral("inbox_delete"));
  // Blocks a second request for the same message while the first is under way; a refusal by the
  // service enables the button again.
  remove->setEnabled(false);
  // The card is the context: a window closed meanwhile takes no answer.
  off_thread_(card, [this, card, remove, message]() -> std::function<void()> {
    const bool removed = services::delete_message(message);
    return [this, card, remove, removed] {
      if (!removed) {
        remove->setEnabled(true);
        return;
      }
      // Deleted at once rather than later, because the search below would still find a card
      // waiting for deletion and the empty note would not appear. Inbox delivers this answer as a
      // queued call, so the button's click handler has already returned.
      delete card;
      if (scroll_->widget()
              ->findChildren<QFrame*>(QStringLiteral("inbox_card"), Qt::FindDirectChildrenOnly)
              .isEmpty())
        show_note(QStringLiteral("پیامی وجود ندارد."));
    };
  });
}

Inbox::Inbox(MainWindow* window)
    : QObject(window), window_(window), blink_(new MessagesBlink(main_menu_of(window), this)) {
  setObjectName(QStringLiteral("inbox"));
}

// Queued tasks use this object as the target of their answers, so the queue is stopped before any
// member goes.
Inbox::~Inbox() { queue_.stop(); }

void Inbox::new_messages() {
  blink_->update_messages_menu();
  blink_->start_message_blink();
}

InboxWindow* Inbox::show_inbox_window() {
  auto* inbox =
      new InboxWindow(window_, [this](QObject* context, std::function<std::function<void()>()> work) {
        off_thread(context, std::move(work));
      });
  inbox->show_loading();
  inbox->show();
  inbox->raise();
  inbox->activateWindow();
  inbox->setFocus();
  // The count is reset and the service told even when the window has gone meanwhile.
  QPointer<InboxWindow> shown_in(inbox);
  // The context is the Inbox, not the window, so the answer runs even after the window is closed;
  // shown_in then guards the one step that needs it.
  off_thread(this, [this, shown_in]() -> std::function<void()> {
    auto messages = services::open_inbox();
    return [this, shown_in, messages = std::move(messages)] {
      if (shown_in) shown_in->show_messages(messages);
      // Stopped before the relabelling, or a pending tick could put a blink label over the count
      // while something is still unread.
      blink_->stop_message_blink();
      blink_->update_messages_menu();
    };
  });
  return inbox;
}

// Posts `work` to the worker and sends the function it returns back through the event loop. The
// guard is made here and tested only in the queued call, on the interface thread, where the
// context is also deleted. If `work` throws, the error is logged, `then` stays empty and the
// context is left as it was.
void Inbox::off_thread(QObject* context, std::function<std::function<void()>()> work) {
  QPointer<QObject> guard(context);
  queue_.post([this, guard, work = std::move(work)] {
    std::function<void()> then;
    try {
      then = work();
    } catch (const std::exception& e) {
      common::log_debug(std::string("خطا در صندوق پیام: ") + e.what());
    }
    QMetaObject::invokeMethod(
        this,
        [guard, then = std::move(then)] {
          if (guard && then) then();
        },
        Qt::QueuedConnection);
  });
}

void install_inbox(MainWindow* window) {
  // A second call changes nothing, so a window has one Inbox and one blink timer.
  if (inbox_of(window) != nullptr) return;
  auto* inbox = new Inbox(window);
  main_menu_of(window)->set_command(MenuCommand::open_inbox, [inbox] { inbox->show_inbox_window(); });
}

Inbox* inbox_of(const MainWindow* window) {
  // Finds the Inbox by the object name its constructor sets; the two names must stay the same.
  return window->findChild<Inbox*>(QStringLiteral("inbox"), Qt::FindDirectChildrenOnly);
}

void announce_new_messages(const MainWindow* window) {
  if (auto* inbox = inbox_of(window)) inbox->new_messages();
}

}  // namespace vidorel::app
