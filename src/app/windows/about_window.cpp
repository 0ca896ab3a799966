/*
 * Builds the dialog with the version, the credits, the feature list and the usage-report notice,
 * top to bottom in the order of the calls. The shared text-dialog helpers supply the window and
 * its column, and each line or gap is appended to that column, so moving a call moves its text on
 * screen. One function makes the dialog and another runs it.
 */
#include "app/windows/about_window.h"

#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

#include "app/qt_text.h"
#include "app/windows/text_dialog.h"
#include "common/install_config.h"
#include "version.h"

namespace vidorel::app {

// Returns the dialog unshown, so a caller can inspect it or decide how to show it.
QDialog* make_about_window(QWidget* parent) {
  auto window = make_text_dialog(parent, QStringLiteral("درباره برنامه"), 420, 520);
  window.dialog->setObjectName(QStringLiteral("about_window"));
  // A reference to the dialog's own layout: the gaps added through it fall between the lines added
  // through the window.
  auto& column = *window.column;

  column.addSpacing(10);
  add_dialog_line(window, QStringLiteral("🎬 Vidorel"), 18, true, "#2c3e50", true);
  column.addSpacing(2);
  add_dialog_line(window, QStringLiteral("نسخه ") + qt(VERSION), 11, false, "#7f8c8d", true);
  column.addSpacing(10);

  // Addresses read left to right inside the right-to-left window.
  add_dialog_line(window, QStringLiteral("👨‍💻 توسعه‌دهنده: ") + qt(DEVELOPER_NAME), 11,
                  true, "#34495e");
  add_dialog_line(window, ltr_isolated(qt(DEVELOPER_HANDLE)), 10, false, "#3498db");
  add_dialog_line(window, ltr_isolated(qt(DEVELOPER_EMAIL)), 10, false, "#2c3e50");
  // An installation without a site has no address to show.
  if (const auto& site = common::install_config().publisher_site; !site.empty())
    add_dialog_line(window, ltr_isolated(qt(site)), 10, false, "#3498db");
  column.addSpacing(10);

  add_dialog_line(window, QStringLiteral("✨ قابلیت‌ها:"), 11, true, "#34495e");
  column.addSpacing(4);
  // The features appear in list order, each as a separate line with its icon as part of the text.
  for (const auto& feature :
       {QStringLiteral("📥 دانلود خودکار پوستر‌ها"),
        QStringLiteral("🎬 ذخیره تریلر‌ها"), QStringLiteral("📂 ساخت آیکون پوشه"),
        QStringLiteral("📝 ترجمه به فارسی"), QStringLiteral("💾 ذخیره خلاصه داستان")})
    add_dialog_line(window, feature, 10, false, "#2c3e50");
  column.addSpacing(10);

  // Says exactly what leaves the machine, and where it is switched off.
  auto* reports = add_dialog_line(
      window,
      QStringLiteral(
          "📊 هر گزارش استفاده شامل این‌هاست: شناسه دستگاه، نوع کار (شروع، بستن یا ذخیره فیلم)، "
          "جزئیات آن (برای شروع و بستن: نسخه؛ برای فیلم: عنوان فارسی و انگلیسی، سال، امتیاز، ژانرها و نوع)، "
          "کد IMDb فیلم، نسخه برنامه، نام کاربری سیستم و زمان. "
          "بررسی پیام‌ها هم شناسه دستگاه را می‌فرستد. "
          "خاموش کردن: منوی پیام‌ها ← ارسال گزارش استفاده."),
      9, false, "#7f8c8d");
  reports->setObjectName(QStringLiteral("usage_reports_line"));
  // The notice is one long paragraph, so it has to wrap to fit the width of the window.
  reports->setWordWrap(true);

  add_close_button(window, 18, 8);
  return window.dialog;
}

// exec() runs the dialog modally and returns once it is closed; its result is not used.
void show_about(QWidget* parent) { make_about_window(parent)->exec(); }

}  // namespace vidorel::app
