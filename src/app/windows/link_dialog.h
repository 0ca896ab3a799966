#pragma once

class QDialog;
class QWidget;

namespace vidorel::app {

class MainWindow;

// The two invitation links at the end of every post.
enum class CommunityLink { telegram, whatsapp };

// The modal edit dialog of one link, filled with the link in force. Save
// stores the trimmed text when it is empty or a web address and refuses
// anything else with a box; Close changes nothing. The caller shows it; it
// deletes itself when closed.
QDialog* make_link_dialog(CommunityLink link, QWidget* parent);

// Opens the dialog and waits for it; an error box when it cannot be made.
void edit_community_link(CommunityLink link, QWidget* parent);

// Binds the Share cascade's two edit entries.
void install_link_dialogs(MainWindow* window);

}  // namespace vidorel::app
