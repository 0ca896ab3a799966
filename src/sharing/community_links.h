#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vidorel::sharing {

// Used when the settings hold no link of their own.
inline constexpr const char* DEFAULT_TELEGRAM_CHANNEL_LINK = "https://t.me/YourChannelHere";
inline constexpr const char* DEFAULT_WHATSAPP_GROUP_LINK = "https://chat.whatsapp.com/YourGroupInviteCode";

// The two invitation links that end every post and their switches.
struct CommunityLinks {
  std::string telegram_channel_link = DEFAULT_TELEGRAM_CHANNEL_LINK;
  std::string whatsapp_group_link = DEFAULT_WHATSAPP_GROUP_LINK;
  bool show_telegram_link = true;
  bool show_whatsapp_link = true;
};

// Reads the four values from the settings ("telegram_channel_link",
// "whatsapp_group_link", "show_telegram_link", "show_whatsapp_link"); absent
// keys give the defaults. Called once at start. A link that fails
// is_storable_link (edited into the file by hand) is not used: no link, a
// WARNING record and a notice for take_community_links_notice().
void load_community_links();

// What the user must be told after a stored link was dropped, once; nothing
// until a load drops one again.
std::optional<std::string> take_community_links_notice();

// The values in force (the defaults until loaded).
CommunityLinks community_links();
std::string TELEGRAM_CHANNEL_LINK();
std::string WHATSAPP_GROUP_LINK();
bool SHOW_TELEGRAM_LINK();
bool SHOW_WHATSAPP_LINK();

// Whether a link may be stored once trimmed of surrounding blanks: the empty
// text (no link) or an http or https address with a host. A post hands its
// links to readers' browsers, so javascript:, file: and the like never get in.
bool is_storable_link(std::string_view link);

// Each change holds at once and is written to the settings file; a failed
// write leaves the change in force for the run. Links are stored trimmed of
// surrounding blanks; one that is not storable is refused and nothing
// changes. False when refused or not written, with the reason in error (when
// given), so a front end can say the change was not saved and why.
bool set_telegram_channel_link(const std::string& link, std::string* error);
bool set_whatsapp_group_link(const std::string& link, std::string* error);
// The same without the reason, for callers that take the function's address.
bool set_telegram_channel_link(const std::string& link);
bool set_whatsapp_group_link(const std::string& link);
bool set_show_telegram_link(bool shown, std::string* error = nullptr);
bool set_show_whatsapp_link(bool shown, std::string* error = nullptr);

}  // namespace vidorel::sharing
