/*
 * Lists the saved history in a dialog and carries out its add, delete and clear actions.
 * show_history_window loads the entries and moves them into a HistoryWindow, which turns each into
 * one list row through shown_history_row. List row i stands for entries_[i], and selected() rests
 * on that match for both actions that work on one entry. The entries are a snapshot: after a
 * deletion the window is closed and a new one is built from a fresh load. Widgets are built
 * without texts, and apply_language fills them at the start and after each language switch.
 */
#include "app/windows/history_window.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <optional>

#include "app/cards/links_card.h"
#include "app/language/language_switch.h"
#include "app/main_window/main_window.h"
#include "app/menus/main_menu.h"
#include "app/qt_text.h"
#include "app/style/app_style.h"
#include "app/windows/message_box.h"
#include "folders/history_store.h"
#include "i18n/translations.h"

namespace vidorel::app {
namespace {

QString tr_text(const char* key) { return qt(i18n::t(key)); }

// The list stands left to right so its scroll bar is at its right; the rows
// still read from the right.
class RightToLeftRows : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    // The base call comes first, as it fills the option from the model and an alignment in the
    // item's own data would otherwise win.
    QStyledItemDelegate::initStyleOption(option, index);
    option->direction = Qt::RightToLeft;
    // Without AlignAbsolute a right-to-left option mirrors AlignRight, and the text would stand at
    // the left.
    option->displayAlignment = Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter;
  }
};

// A member's text as the row shows it: null as nothing, other values as JSON.
QString member(const Json& entry, const char* key) {
  // A missing member, a null one and an entry that is no object all give an empty string, which
  // the callers take as "leave this part out".
  if (!entry.is_object() || !entry.contains(key) || entry[key].is_null()) return {};
  const auto& value = entry[key];
  // A string is taken as it is, since dump() would put quotes round it; a number such as 1995
  // becomes "1995".
  return qt(value.is_string() ? value.get<std::string>() : value.dump());
}

}  // namespace

// Builds the row with direction marks, then strips them and compares the result with the plain row
// of format_history_row, which decides the wording. With number 2, English title "Heat", year 1995
// and no date, the parts after the Persian title are " (Heat)" and " [1995]". If the two texts
// differ in any character, the plain row is used with only its paths isolated.
QString shown_history_row(std::size_t number, const Json& entry) {
  const QString row = qt(folders::format_history_row(number, entry));
  // Each title a run of its own, the year and the date left to right: in a
  // Persian row with no English title the date's two parts would otherwise
  // swap places.
  QString title_fa = member(entry, "title_fa");
  // member() gives the same empty text for a missing title and a null one, so the key itself is
  // tested: only a missing title gets the placeholder, a null one stays empty.
  if (!entry.is_object() || !entry.contains("title_fa")) title_fa = QStringLiteral("نامشخص");
  QString shown = QString::number(number) + QStringLiteral(". ") + first_strong_isolated(title_fa);
  if (const QString title_en = member(entry, "title_en"); !title_en.isEmpty())
    shown += QStringLiteral(" (") + first_strong_isolated(title_en) + QLatin1Char(')');
  if (const QString year = member(entry, "year"); !year.isEmpty())
    shown += QStringLiteral(" [") + ltr_isolated(year) + QLatin1Char(']');
  if (const QString date = member(entry, "date"); !date.isEmpty())
    shown += QStringLiteral(" - ") + ltr_isolated(date);
  // A row laid out otherwise than this expects still gets its links and paths isolated.
  return without_direction_marks(shown) == row ? shown : isolate_paths(row);
}

namespace {

// An accessible name set once no longer follows the button's text, so both are set together;
// otherwise a screen reader would keep the former language.
void relabel(QAbstractButton* button, const char* key) {
  button->setText(tr_text(key));
  button->setAccessibleName(button->text());
}

class HistoryWindow : public QDialog {
 public:
  HistoryWindow(MainWindow* window, Json entries)
      : QDialog(window), main_(window), entries_(std::move(entries)) {
    setObjectName(QStringLiteral("history_window"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(800, 600);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(build_header());
    layout->addWidget(build_body(), 1);
    // Must follow build_header and build_body, since it writes to the label, list and buttons they
    // create.
    apply_language();
    // The switch relabels an open window; a closed one has let go of the signal.
    connect(&LanguageNotifier::instance(), &LanguageNotifier::language_changed, this,
            &HistoryWindow::apply_language);
  }

 private:
  QWidget* build_header() {
    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("history_header"));
    header->setFixedHeight(50);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 12, 0, 12);
    header_label_ = new QLabel(header);
    header_label_->setObjectName(QStringLiteral("history_header_label"));
    header_label_->setAlignment(Qt::AlignCenter);
    row->addWidget(header_label_);
    return header;
  }

  QWidget* build_body() {
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("history_body"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(15, 15, 15, 15);
    column->setSpacing(15);

    auto* frame = new QFrame(body);
    frame->setObjectName(QStringLiteral("history_list_frame"));
    auto* inside = new QVBoxLayout(frame);
    inside->setContentsMargins(10, 10, 10, 10);
    list_ = new QListWidget(frame);
    list_->setObjectName(QStringLiteral("history_list"));
    list_->setFont(app_font(11));
    list_->setLayoutDirection(Qt::LeftToRight);
    // The view does not take ownership of its delegate, so the list is made its parent and deletes
    // it.
    list_->setItemDelegate(new RightToLeftRows(list_));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list_->setFrameShape(QFrame::NoFrame);
    // Numbers shown start at 1 while indexes start at 0. Sorting or filtering the list afterwards
    // would break the match between rows and entries_.
    for (std::size_t i = 0; i < entries_.size(); ++i) list_->addItem(shown_history_row(i + 1, entries_[i]));
    inside->addWidget(list_);
    column->addWidget(frame, 1);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(0);
    add_btn_ = make_button(QString(), "success", body);
    add_btn_->setObjectName(QStringLiteral("history_add_btn"));
    delete_btn_ = make_button(QString(), "danger", body);
    delete_btn_->setObjectName(QStringLiteral("history_delete_btn"));
    clear_btn_ = make_button(QString(), "warning", body);
    clear_btn_->setObjectName(QStringLiteral("history_clear_btn"));
    close_btn_ = make_button(QString(), "secondary", body);
    close_btn_->setObjectName(QStringLiteral("history_close_btn"));
    // Right to left: add, delete and clear from the right edge, close at the left.
    for (auto* button : {add_btn_, delete_btn_, clear_btn_}) {
      buttons->addSpacing(10);
      buttons->addWidget(button);
    }
    buttons->addStretch(1);
    buttons->addWidget(close_btn_);
    column->addLayout(buttons);

    connect(add_btn_, &QPushButton::clicked, this, &HistoryWindow::add_to_list);
    connect(delete_btn_, &QPushButton::clicked, this, &HistoryWindow::delete_selected);
    connect(clear_btn_, &QPushButton::clicked, this, &HistoryWindow::clear_all);
    connect(close_btn_, &QPushButton::clicked, this, &QDialog::close);
    return body;
  }

  void apply_language() {
    setWindowTitle(tr_text("history_title"));
    header_label_->setText(tr_text("history_title"));
    list_->setAccessibleName(header_label_->text());
    relabel(add_btn_, "add_to_list");
    relabel(delete_btn_, "delete");
    relabel(clear_btn_, "clear_all");
    relabel(close_btn_, "close");
  }

  // The selected entry's index, or nothing after the warning box.
  std::optional<std::size_t> selected() {
    // The current row can remain when its selection has been taken away with Ctrl and a click, so
    // both are tested. The test for a negative row must stay first, because currentItem() is null
    // when there is no current row.
    const int row = list_->currentRow();
    if (row < 0 || !list_->currentItem()->isSelected() || static_cast<std::size_t>(row) >= entries_.size()) {
      show_warning(this, tr_text("warning"), tr_text("select_movie"));
      return std::nullopt;
    }
    return static_cast<std::size_t>(row);
  }

  // Puts the entry's link into the first blank link row of the main window and closes the history.
  // An entry that yields no link gives an error box and leaves the window open.
  void add_to_list() {
    const auto index = selected();
    if (!index) return;
    const Json& entry = entries_[*index];
    const auto link = folders::requeue_link(entry);
    if (!link) {
      show_error(this, tr_text("error"), tr_text("no_imdb"));
      return;
    }
    // The rows are the run's input; a run under way keeps them as they are.
    if (!main_ || main_->run_in_progress()) return;
    auto* links = main_->links_card();
    int row = 0;
    while (row < links->row_count() && !links->link(row).trimmed().isEmpty()) ++row;
    // Reached when no row is blank: with three filled rows the search ends at 3, a fourth row is
    // added and its index, 4 - 1 = 3, is used. A row of spaces counts as blank because the search
    // trims it.
    if (row == links->row_count()) {
      links->add_url_field();
      row = links->row_count() - 1;
    }
    links->set_link(row, qt(*link));
    show_information(this, tr_text("success"), qt(folders::added_to_list_message(entry)));
    close();
  }

  void delete_selected() {
    const auto index = selected();
    if (!index) return;
    if (!ask_yes_no(this, tr_text("confirm"), tr_text("delete_confirm"))) return;
    std::string error;
    // The index refers to the list as loaded for this window, so that same list is passed along
    // with it. On failure the window stays open and the reason is shown.
    if (!folders::delete_history_entry(entries_, *index, &error)) {
      show_error(this, tr_text("error"), save_failure_text(error));
      return;
    }
    // close() marks this window for deletion, so the pointer is copied first and nothing after it
    // reads a member. The new window numbers its rows afresh; if the last entry was deleted, only
    // the "no history" box appears.
    const QPointer<MainWindow> main = main_;
    close();
    if (main) show_history_window(main);
  }

  // Needs no selection. The window closes only after the clearing succeeded; a refusal or a failed
  // write leaves it open with its rows.
  void clear_all() {
    if (!ask_yes_no(this, tr_text("confirm"), tr_text("clear_confirm"))) return;
    std::string error;
    if (!folders::clear_history(&error)) {
      show_error(this, tr_text("error"), save_failure_text(error));
      return;
    }
    show_information(this, tr_text("success"), tr_text("history_cleared"));
    close();
  }

  // Becomes null if the main window is destroyed first, which the actions test before using it.
  QPointer<MainWindow> main_;
  Json entries_;  // the list as it was when the window opened
  QLabel* header_label_ = nullptr;
  QListWidget* list_ = nullptr;
  QPushButton* add_btn_ = nullptr;
  QPushButton* delete_btn_ = nullptr;
  QPushButton* clear_btn_ = nullptr;
  QPushButton* close_btn_ = nullptr;
};

}  // namespace

// Reads the history anew at each call. Anything but a filled array ends in the information box, so
// HistoryWindow is always given at least one entry.
void show_history_window(MainWindow* window) {
  Json entries = folders::load_history();
  if (!entries.is_array() || entries.empty()) {
    show_information(window, tr_text("history"), tr_text("no_history"));
    return;
  }
  auto* history = new HistoryWindow(window, std::move(entries));
  // Set before show(), because a change of modality has no effect on a visible window. show()
  // returns at once, unlike exec().
  history->setWindowModality(Qt::ApplicationModal);
  history->show();
  history->raise();
  history->activateWindow();
  history->setFocus();
}

// The menu must already exist, as it is used without a null test. The command keeps a plain
// pointer to the window.
void install_history_window(MainWindow* window) {
  main_menu_of(window)->set_command(MenuCommand::history, [window] { show_history_window(window); });
}

}  // namespace vidorel::app
