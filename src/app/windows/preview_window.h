#pragma once

#include <QString>

class QDialog;
class QWidget;

namespace vidorel::app {

// "🔍 پیش‌نمایش ساخت": the dry run's plan, read-only, with a close button.
// Made, not shown; it deletes itself when closed.
QDialog* make_preview_window(const QString& plan_text, QWidget* parent);

}  // namespace vidorel::app
