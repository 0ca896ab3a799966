/*
 * Checks the About and Help windows by building them, showing them and comparing what their labels
 * and close button report with fixed Persian texts, sizes and colours. The helpers take a snapshot
 * of the labels in the order findChildren() returns them, and the tests address them by index, so
 * adding or moving a label shifts the numbers used here. The fixture owns the parent widget and
 * puts back the global install configuration that some tests change.
 */
#include "app/windows/about_window.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <memory>

#include "app/windows/help_window.h"
#include "app_test_support.h"
#include "common/install_config.h"
#include "version.h"

namespace vidorel::app {
namespace {

struct Line {
  QString text;
  int points;
  bool bold;
  QString colour;
};

// The lines as the shown window draws them: the application's sheet has had its say.
std::vector<Line> lines_of(QDialog& dialog) {
  // Skipped when expect_frame() has already shown the window. A few rounds of events let style and
  // layout settle before fonts and colours are read.
  if (!dialog.isVisible()) {
    dialog.show();
    for (int round = 0; round < 5; ++round) QCoreApplication::processEvents();
  }
  std::vector<Line> lines;
  // pointSize() gives -1 for a font set in pixels, and name() gives lower-case "#rrggbb", so the
  // expected colours must be written that way.
  for (auto* label : dialog.findChildren<QLabel*>())
    lines.push_back({label->text(), label->font().pointSize(), label->font().bold(),
                     label->palette().color(QPalette::WindowText).name()});
  return lines;
}

QStringList texts_of(const std::vector<Line>& lines) {
  QStringList texts;
  for (const auto& line : lines) texts << line.text;
  return texts;
}

// Every field a usage report carries, what the message check sends, and the switch.
QString usage_reports_text() {
  return QStringLiteral(
      "📊 هر گزارش استفاده شامل این‌هاست: شناسه دستگاه، نوع کار (شروع، بستن یا ذخیره فیلم)، جزئیات آن (برای شروع و بستن: نسخه؛ برای فیلم: عنوان فارسی و انگلیسی، سال، امتیاز، ژانرها و نوع)، کد IMDb فیلم، نسخه برنامه، نام کاربری سیستم و زمان. بررسی پیام‌ها هم شناسه دستگاه را می‌فرستد. خاموش کردن: منوی پیام‌ها ← ارسال گزارش استفاده.");
}

// Wraps text in the Unicode marks that open and close a left-to-right isolate, so Latin text keeps
// its own direction among right-to-left lines.
QString isolated(const char* text) { return QChar(0x2066) + QString::fromUtf8(text) + QChar(0x2069); }

class TextDialogTest : public ::testing::Test {
 protected:
  ~TextDialogTest() override { common::set_install_config(original_); }

  // The frame both windows share.
  static void expect_frame(QDialog& dialog, const QString& title, QSize size) {
    dialog.show();
    for (int round = 0; round < 5; ++round) QCoreApplication::processEvents();
    EXPECT_EQ(dialog.windowTitle(), title);
    EXPECT_EQ(dialog.size(), size);
    EXPECT_EQ(dialog.minimumSize(), size);
    EXPECT_EQ(dialog.maximumSize(), size);
    EXPECT_TRUE(dialog.isModal());
    // Found by object name, so renaming the button breaks these tests. The ASSERT below leaves
    // only this helper; the calling test goes on.
    auto* close = dialog.findChild<QPushButton*>(QStringLiteral("close_button"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), QStringLiteral("بستن"));
    EXPECT_EQ(close->property("buttonStyle").toString(), QStringLiteral("primary"));
    for (auto* label : dialog.findChildren<QLabel*>())
      EXPECT_EQ(label->font().family(), QStringLiteral("Segoe UI")) << label->text().toStdString();
  }

  // Declared before parent_ because members are set up in this order and a QWidget needs a
  // QApplication to exist first.
  QApplication& application_ = test_support::test_application();
  const common::InstallConfig original_ = common::install_config();
  QWidget parent_;
};

TEST_F(TextDialogTest, AboutShowsTheVersionTheCreditsAndTheFeatures) {
  // The expected text below spells the number out, so this stops the test with a clear cause when
  // VERSION changes.
  ASSERT_STREQ(VERSION, "7.1.0");
  auto config = original_;
  config.publisher_site = "https://vidorel.example";
  common::set_install_config(config);
  // Destroyed at the end of the test, before the fixture's parent_; a QObject leaves its parent's
  // list when deleted, so there is no second delete.
  std::unique_ptr<QDialog> dialog(make_about_window(&parent_));
  expect_frame(*dialog, QStringLiteral("درباره برنامه"), QSize(420, 520));
  const auto lines = lines_of(*dialog);
  EXPECT_EQ(texts_of(lines),
            (QStringList{QStringLiteral("🎬 Vidorel"), QStringLiteral("نسخه 7.1.0"),
                         QStringLiteral("👨‍💻 توسعه‌دهنده: Vidorel team"),
                         isolated("@vidorel_team"), isolated("support@vidorel.invalid"),
                         isolated("https://vidorel.example"), QStringLiteral("✨ قابلیت‌ها:"),
                         QStringLiteral("📥 دانلود خودکار پوستر‌ها"),
                         QStringLiteral("🎬 ذخیره تریلر‌ها"),
                         QStringLiteral("📂 ساخت آیکون پوشه"), QStringLiteral("📝 ترجمه به فارسی"),
                         QStringLiteral("💾 ذخیره خلاصه داستان"), usage_reports_text()}));
  // Has to be an ASSERT: the indexes in looks go up to 11, and a failed comparison above does not
  // stop the test.
  ASSERT_EQ(lines.size(), 13u);
  const struct {
    std::size_t line;
    int points;
    bool bold;
    const char* colour;
    // The colours as the light look shades them: the muted grey and the link
    // blue darkened within their hue to read at 4.5:1 on the window.
  } looks[] = {{0, 18, true, "#2c3e50"},  {1, 11, false, "#677374"}, {2, 11, true, "#34495e"},
               {3, 10, false, "#1d6fa5"}, {4, 10, false, "#2c3e50"}, {5, 10, false, "#1d6fa5"},
               {6, 11, true, "#34495e"},  {11, 10, false, "#2c3e50"}};
  for (const auto& look : looks) {
    EXPECT_EQ(lines[look.line].points, look.points) << look.line;
    EXPECT_EQ(lines[look.line].bold, look.bold) << look.line;
    EXPECT_EQ(lines[look.line].colour, QString::fromUtf8(look.colour)) << look.line;
  }
  EXPECT_TRUE(texts_of(lines).at(2).contains(QChar(0x200D))) << "one joined emoji";
}

TEST_F(TextDialogTest, AboutLeavesOutASiteThatIsNotConfigured) {
  auto config = original_;
  config.publisher_site.clear();
  common::set_install_config(config);
  std::unique_ptr<QDialog> dialog(make_about_window(&parent_));
  const auto texts = texts_of(lines_of(*dialog));
  // One line fewer than with a site, so the heading after it moves from index 6 to 5.
  EXPECT_EQ(texts.size(), 12);
  EXPECT_EQ(texts.at(5), QStringLiteral("✨ قابلیت‌ها:"));
}

TEST_F(TextDialogTest, AboutSaysWhatAUsageReportHoldsAndTheWholeWindowFits) {
  std::unique_ptr<QDialog> dialog(make_about_window(&parent_));
  auto* line = dialog->findChild<QLabel*>(QStringLiteral("usage_reports_line"));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->text(), usage_reports_text());
  // The fields as the report sends them, in the user's words.
  for (const char* field : {"شناسه دستگاه", "نوع کار", "جزئیات", "IMDb", "نسخه برنامه", "نام کاربری", "زمان",
                            "بررسی پیام‌ها هم شناسه دستگاه را می‌فرستد",
                            "ارسال گزارش استفاده"})
    EXPECT_TRUE(line->text().contains(QString::fromUtf8(field))) << field;
  EXPECT_TRUE(line->wordWrap());
  dialog->show();
  QCoreApplication::processEvents();
  auto* close = dialog->findChild<QPushButton*>(QStringLiteral("close_button"));
  // The button's position is relative to its own parent, so it is mapped to the dialog before the
  // two rectangles are compared.
  const QRect button(close->mapTo(dialog.get(), QPoint(0, 0)), close->size());
  EXPECT_TRUE(dialog->rect().contains(button)) << "the wrapped line leaves room for the button";
  // For a wrapped label heightForWidth() tells the height the text needs at this width; a smaller
  // actual height would cut off the last lines.
  EXPECT_GE(line->height(), line->heightForWidth(line->width())) << "the line is not cut";
}

TEST_F(TextDialogTest, HelpListsTheFiveStepsInOrder) {
  std::unique_ptr<QDialog> dialog(make_help_window(&parent_));
  expect_frame(*dialog, QStringLiteral("راهنمای برنامه"), QSize(480, 520));
  const auto lines = lines_of(*dialog);
  EXPECT_EQ(
      texts_of(lines),
      (QStringList{
          QStringLiteral("📖 راهنمای Vidorel"), QStringLiteral("مراحل استفاده:"),
          QStringLiteral(
              "1. لینک IMDb فیلم‌ها را در فیلد مربوطه وارد کنید."),
          QStringLiteral(
              "2. نوع فیلم (دوبله یا زیرنویس) و گزینه‌های دلخواه را انتخاب کنید."),
          QStringLiteral("3. اگر نیاز به پروکسی دارید، آن را از منوی «تنظیمات پروکسی» تنظیم کنید."),
          QStringLiteral("4. محل ذخیره فایل‌ها را انتخاب کنید."),
          QStringLiteral("5. روی دکمه \"ساخت پوشه و دانلود\" کلیک کنید."),
          QStringLiteral("\nفایل‌های خروجی:"), QStringLiteral("📁 پوشه با آیکون اختصاصی"),
          QStringLiteral("🖼 پوستر‌های فیلم"), QStringLiteral("📝 خلاصه داستان")}));
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0].points, 18);
  EXPECT_EQ(lines[1].points, 13);
  EXPECT_TRUE(lines[1].bold);
  EXPECT_EQ(lines[1].colour, QStringLiteral("#34495e"));
  for (std::size_t i = 2; i <= 6; ++i) {
    EXPECT_EQ(lines[i].points, 11);
    EXPECT_EQ(lines[i].colour, QStringLiteral("#2c3e50"));
  }
  auto labels = dialog->findChildren<QLabel*>();
  // Samples the first and last of the five steps and of the three output entries; the -1 expected
  // for the heading is QLabel's default, meaning no indent was set.
  for (int i : {2, 6, 8, 10}) EXPECT_EQ(labels[i]->indent(), 12) << i;
  EXPECT_EQ(labels[1]->indent(), -1);
  EXPECT_EQ(labels[0]->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  // AlignAbsolute matters in a right-to-left window, where plain AlignRight would be mirrored to
  // the left.
  for (int i : {1, 2, 7, 10})
    EXPECT_EQ(labels[i]->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight | Qt::AlignAbsolute) << i;
}

TEST_F(TextDialogTest, CloseShutsTheWindow) {
  for (auto* make : {&make_about_window, &make_help_window}) {
    QPointer<QDialog> dialog = make(&parent_);
    dialog->show();
    dialog->findChild<QPushButton*>(QStringLiteral("close_button"))->click();
    EXPECT_FALSE(dialog->isVisible());
    // A deferred delete is only a posted event, and with no event loop running it has to be
    // delivered by hand. The QPointer turns null once the dialog is gone, which the next check
    // relies on.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull()) << "a closed window goes";
  }
}

}  // namespace
}  // namespace vidorel::app
