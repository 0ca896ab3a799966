/*
 * Shows the ready-made post for the last filed title in an editable field, with buttons to choose
 * a status line, copy the text and open the title's folder. Choosing or clearing a status stores
 * it in status_ and has refresh() write the whole post anew from info_. Copying takes the field as
 * it stands, the user's edits included. The folder button goes through open_title_folder(), where
 * a ScopedFolderOpener can stand in for the platform's own call.
 */
#include "app/windows/share_window.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>
#include <iterator>
#include <string>
#include <system_error>

#include "app/qt_text.h"
#include "app/style/app_style.h"
#include "app/style/style_roles.h"
#include "app/windows/message_box.h"
#include "common/log.h"
#include "common/paths.h"
#include "platform/platform.h"
#include "sharing/social_post.h"

namespace vidorel::app {
namespace fs = std::filesystem;
namespace {

// The one slot for a replacement opener. It starts empty, and an empty std::function tests as
// false, which open_title_folder() takes as "use the platform".
ScopedFolderOpener::Opener& folder_opener() {
  static ScopedFolderOpener::Opener opener;
  return opener;
}

// One status button: its text, its button style, its object name, and whether it is left out for
// titles that are not series. The strings are literals, so nothing here owns memory.
struct StatusChoice {
  const char* label;  // also the status message, but for the last choice
  const char* style;
  const char* name;
  bool series_only;
};

// Shown from left to right in this order. The last entry must be one that is shown for all titles:
// the gap before the clear button counts on it. Were it skipped, the gap after its neighbour and
// the one before the clear button would add up to 20 instead of 10.
const StatusChoice STATUS_CHOICES[] = {
    {"🌟 پیشنهادی", "info", "share_status_recommended", false},
    {"✨ جدید", "success", "share_status_new", false},
    {"🆕 قسمت جدید", "primary", "share_status_new_episode", false},
    {"📢 قسمت جدید منتشر شد!", "warning", "share_status_episode_released", true},
    {"🎙️ دوبله شد", "secondary", "share_status_dubbed", false},
};

// A record that is not an object, an absent key and a value that is not a string all give "", so
// callers need just one test for empty.
std::string member_text(const Json& record, const char* key) {
  if (!record.is_object()) return {};
  const auto found = record.find(key);
  return found != record.end() && found->is_string() ? found->get<std::string>() : std::string();
}

class ShareWindow : public QDialog {
 public:
  // build_main() creates text_, so refresh() has to come after it. A post that cannot be made
  // brings up its error box from here, before the window is shown.
  ShareWindow(const Json& last_movie_info, QWidget* parent) : QDialog(parent), info_(last_movie_info) {
    setObjectName(QStringLiteral("share_window"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("📋 اطلاعات فیلم برای اشتراک‌گذاری"));
    resize(720, 780);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    layout->addWidget(build_header());
    layout->addWidget(build_main(), 1);
    refresh();
  }

 private:
  QWidget* build_header() {
    auto* header = new QFrame(this);
    auto* column = set_up_card(header, "share_header", 6, 0);
    auto* title = make_role_label(QStringLiteral("📋 اطلاعات فیلم"), "title", header);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    return header;
  }

  QWidget* build_main() {
    auto* card = new QFrame(this);
    auto* column = set_up_card(card, "share_main", 12, 0);
    column->addWidget(build_status_row(card));
    column->addSpacing(12 + 6);
    // The stretch hands the height gained by enlarging the window to the text; the rows above and
    // below keep theirs.
    column->addWidget(build_text(card), 1);
    column->addSpacing(12);
    column->addLayout(build_buttons(card));
    return card;
  }

  QWidget* build_status_row(QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("share_status_row"));
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* label = make_role_label(QStringLiteral("🔖 انتخاب پیام وضعیت (اختیاری):"), "heading", row);
    column->addWidget(label, 0, Qt::AlignRight | Qt::AlignAbsolute);

    // The choices keep their order from the left, the group standing at the
    // right under its Persian heading.
    auto* line = new QWidget(row);
    line->setObjectName(QStringLiteral("share_status_buttons"));
    line->setLayoutDirection(Qt::LeftToRight);
    auto* buttons = new QHBoxLayout(line);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    // Takes up the free width on the left and so pushes the group to the right edge.
    buttons->addStretch(1);
    const bool series = member_text(info_, "media_type") == "tv";
    for (const auto& choice : STATUS_CHOICES) {
      // A film gets four of the five choices, a title with media_type "tv" gets all five.
      if (choice.series_only && !series) continue;
      const QString status = QString::fromUtf8(choice.label);
      auto* button = status_button(status, choice.style, choice.name, line);
      buttons->addWidget(button);
      // Compares addresses, so the loop must go by reference; a copy would never be the last
      // element. The last choice gets no gap here because the one before the clear button follows
      // the loop.
      if (&choice != &STATUS_CHOICES[std::size(STATUS_CHOICES) - 1]) buttons->addSpacing(10);
      connect(button, &QPushButton::clicked, this, [this, status] { set_status(status); });
    }
    buttons->addSpacing(10);
    auto* clear =
        status_button(QStringLiteral("🗑 پاک کردن"), "secondary", "share_status_clear", line);
    // An empty status has the post written without a chosen message.
    connect(clear, &QPushButton::clicked, this, [this] { set_status(QString()); });
    buttons->addWidget(clear);
    column->addWidget(line);
    return row;
  }

  // Also serves the copy, folder and close buttons at the bottom.
  static QPushButton* status_button(const QString& text, const char* style, const char* name,
                                    QWidget* parent) {
    auto* button = make_button(text, style, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(text);
    return button;
  }

  // Fills text_ but returns the holder around it, which gives the field its margin of 10 on each
  // side.
  QWidget* build_text(QWidget* parent) {
    text_ = new QPlainTextEdit(parent);
    text_->setObjectName(QStringLiteral("share_text"));
    text_->setAccessibleName(QStringLiteral("📋 اطلاعات فیلم"));
    text_->setFont(app_font(12));
    text_->setWordWrapMode(QTextOption::WordWrap);
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text_->setFrameShape(QFrame::NoFrame);
    // The scroll bar at the field's right.
    text_->setLayoutDirection(Qt::LeftToRight);
    QTextOption option = text_->document()->defaultTextOption();
    // Each line reads in the direction of its first letter (an address or a
    // handle stays whole) and all stand at the right.
    option.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    option.setTextDirection(Qt::LayoutDirectionAuto);
    option.setWrapMode(QTextOption::WordWrap);
    // defaultTextOption() gave a copy, so the changes count only once it is set back.
    text_->document()->setDefaultTextOption(option);
    text_->document()->setDocumentMargin(15);
    auto* holder = new QWidget(parent);
    holder->setObjectName(QStringLiteral("share_text_row"));
    auto* around = new QVBoxLayout(holder);
    around->setContentsMargins(10, 10, 10, 10);
    around->addWidget(text_);
    return holder;
  }

  QHBoxLayout* build_buttons(QWidget* parent) {
    auto* row = new QHBoxLayout();
    row->setSpacing(0);
    auto* copy = status_button(QStringLiteral("📋 کپی همه"), "success", "share_copy_btn", parent);
    auto* folder =
        status_button(QStringLiteral("📁 باز کردن پوشه فیلم"), "primary", "share_folder_btn", parent);
    auto* close = status_button(QStringLiteral("❌ بستن"), "secondary", "share_close_btn", parent);
    // Right to left: copy at the right edge, the folder beside it, close at the left.
    for (auto* button : {copy, folder}) {
      row->addSpacing(10);
      row->addWidget(button);
    }
    row->addStretch(1);
    row->addWidget(close);
    connect(copy, &QPushButton::clicked, this, &ShareWindow::copy_all);
    connect(folder, &QPushButton::clicked, this, &ShareWindow::open_folder);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    return row;
  }

  // One status at a time: a second choice takes the place of the first.
  void set_status(const QString& status) {
    status_ = status;
    refresh();
  }

  // A fresh post replaces whatever the user typed.
  void refresh() {
    // An exception must not leave a slot and pass through Qt's event loop, so it ends here in the
    // log and a box.
    try {
      text_->setReadOnly(false);
      // The post is made before the field is touched: if that throws, the earlier text stays,
      // though status_ already holds the new choice.
      text_->setPlainText(qt(sharing::format_post_for_last_movie(info_, utf8(status_))));
      text_->selectAll();
    } catch (const std::exception& e) {
      common::log_error(std::string("Share post failed: ") + e.what());
      show_error(this, QStringLiteral("خطا"), qt(e.what()));
    }
  }

  void copy_all() {
    const QString text = text_->toPlainText();
    QClipboard* clipboard = QApplication::clipboard();
    // Emptied first so that an earlier copy of the same post cannot pass the comparison below when
    // the new text is refused.
    clipboard->clear();
    clipboard->setText(text);
    // setText() reports nothing, so reading the text back is the way to learn whether it arrived.
    if (clipboard->text() != text)
      show_error(
          this, QStringLiteral("خطا"),
          QStringLiteral("❌ خطا در کپی کردن: کلیپ‌بورد متن را نپذیرفت"));
  }

  void open_folder() {
    // With an error code the file checks return false instead of throwing, so a path that cannot
    // be examined counts as missing.
    std::error_code ec;
    const std::string poster = member_text(info_, "poster_path");
    // The poster file stands as the sign that the title has been downloaded; without it the folder
    // is not tried.
    if (poster.empty() || !fs::is_regular_file(common::utf8_path(poster), ec)) {
      show_warning(
          this, QStringLiteral("هشدار"),
          QStringLiteral(
              "⚠️ مسیر پوستر یافت نشد. لطفاً ابتدا فیلم را دانلود کنید."));
      return;
    }
    const std::string folder_text = member_text(info_, "poster_folder");
    const fs::path folder = common::utf8_path(folder_text);
    if (folder_text.empty() || !fs::is_directory(folder, ec)) return;
    if (!open_title_folder(folder)) {
      common::log_error("Opening the title folder failed: " + folder_text);
      show_error(this, QStringLiteral("خطا"),
                 QStringLiteral("❌ باز کردن پوشه فیلم ممکن نشد: ") + ltr_isolated(qt(folder_text)));
    }
  }

  Json info_;  // last_movie_info as the window opened; no run changes it meanwhile
  // Empty while no status is chosen.
  QString status_;
  QPlainTextEdit* text_ = nullptr;
};

}  // namespace

// Comes back unshown. It deletes itself when closed, so the pointer must not be used after that.
QDialog* make_share_window(const Json& last_movie_info, QWidget* parent) {
  return new ShareWindow(last_movie_info, parent);
}

// A replacement's answer is returned as it is, and the platform is then not called.
bool open_title_folder(const fs::path& folder) {
  if (const auto& opener = folder_opener()) return opener(folder);
  return platform::open_folder(folder);
}

// Moves the opener in force into previous_ and puts the new one in the slot. Several may nest if
// they end in reverse order: with A and then B, the end of B brings back A. If A ended first, B
// would be replaced while still alive, and its own end would then put A back.
ScopedFolderOpener::ScopedFolderOpener(Opener opener) : previous_(std::move(folder_opener())) {
  folder_opener() = std::move(opener);
}

ScopedFolderOpener::~ScopedFolderOpener() { folder_opener() = std::move(previous_); }

}  // namespace vidorel::app
