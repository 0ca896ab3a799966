/*
 * Builds the help dialog from the numbered steps and the list of output files, using the shared
 * text-dialog helpers. Lines and gaps appear in the order they are added.
 */
#include "app/windows/help_window.h"

#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

#include "app/windows/text_dialog.h"

namespace vidorel::app {

// The steps carry no numbers; the dialog adds them from the position in the list, so a step can be
// inserted or moved without renumbering the texts.
QStringList help_steps() {
  return {
      QStringLiteral("لینک IMDb فیلم‌ها را در فیلد مربوطه وارد کنید."),
      QStringLiteral(
          "نوع فیلم (دوبله یا زیرنویس) و گزینه‌های دلخواه را انتخاب کنید."),
      QStringLiteral("اگر نیاز به پروکسی دارید، آن را از منوی «تنظیمات پروکسی» تنظیم کنید."),
      QStringLiteral("محل ذخیره فایل‌ها را انتخاب کنید."),
      QStringLiteral("روی دکمه \"ساخت پوشه و دانلود\" کلیک کنید.")};
}

QDialog* make_help_window(QWidget* parent) {
  auto window = make_text_dialog(parent, QStringLiteral("راهنمای برنامه"), 480, 520);
  window.dialog->setObjectName(QStringLiteral("help_window"));
  auto& column = *window.column;

  column.addSpacing(10);
  add_dialog_line(window, QStringLiteral("📖 راهنمای Vidorel"), 18, true, "#2c3e50", true);
  column.addSpacing(2);

  // Adds to the gap of 2 above, so 20 in all separates the title from the steps.
  column.addSpacing(18);
  add_dialog_line(window, QStringLiteral("مراحل استفاده:"), 13, true, "#34495e");
  column.addSpacing(4);
  const QStringList steps = help_steps();
  // Counting starts at zero and the label adds one, so the first step reads "1. ".
  for (qsizetype i = 0; i < steps.size(); ++i)
    add_dialog_line(window, QString::number(i + 1) + QStringLiteral(". ") + steps[i], 11, false, "#2c3e50",
                    false, 12);

  column.addSpacing(10);
  // The leading line break leaves an empty line above the heading, on top of the spacing.
  add_dialog_line(window, QStringLiteral("\nفایل‌های خروجی:"), 13, true, "#34495e");
  column.addSpacing(4);
  for (const auto& output :
       {QStringLiteral("📁 پوشه با آیکون اختصاصی"), QStringLiteral("🖼 پوستر‌های فیلم"),
        QStringLiteral("📝 خلاصه داستان")})
    add_dialog_line(window, output, 11, false, "#2c3e50", false, 12);

  add_close_button(window, 24, 8);
  return window.dialog;
}

// Blocks the caller until the dialog is closed, while events keep being handled.
void show_help(QWidget* parent) { make_help_window(parent)->exec(); }

}  // namespace vidorel::app
