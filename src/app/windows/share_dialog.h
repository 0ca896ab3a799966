#pragma once

#include <QString>

class QDialog;
class QWidget;

namespace vidorel::app {

// A read-only view of the ready-made post for the last filed title. The
// caller shows it; it deletes itself when closed.
QDialog* make_share_dialog(const QString& post, QWidget* parent);

}  // namespace vidorel::app
