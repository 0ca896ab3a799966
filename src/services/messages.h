#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/json_io.h"

namespace vidorel::services {

// Pause between the end of one message check and the start of the next.
inline constexpr int MESSAGE_CHECK_INTERVAL_MS = 45000;

// The inbox of this run, in memory only; safe to use from any thread.

// Asks the service for unread messages and adds the new ones; returns those
// added, for the log panel. No service configured: no traffic, nothing added.
std::vector<Json> check_messages();

// Adds a message unless its text is empty or its `id` is already there;
// returns whether it was added (and counted unread).
bool add_message_to_inbox(const Json& message);

// The service's read and unread messages for this machine; empty on any failure.
std::vector<Json> fetch_all_messages_from_server();

// What opening the inbox window does besides drawing: takes in the service's
// other messages (not counted as unread), tells the service every message
// has been read, resets the unread count. Returns the messages to show.
std::vector<Json> open_inbox();

// The delete button: asks the service (when the message has an id and a
// service is configured) and removes the message only when it confirms.
// Returns whether the message left the inbox.
bool delete_message(const Json& message);

std::vector<Json> inbox_messages();
int unread_message_count();
void clear_inbox();

struct MessageStyle {
  std::string icon;
  std::string title;
  std::string colour;
};
MessageStyle message_style(std::string_view message_type);

// "<icon> <title>: <text>", the line written to the log panel.
std::string message_log_line(const Json& message);

// Web addresses in a message text, in order. One ends at any Unicode white
// space or at one of < > " { } | \ ^ ` [ ].
std::vector<std::string> extract_urls(std::string_view text);

// Labels of the Messages cascade.
std::string messages_menu_label(int unread);
std::string messages_blink_label(bool first_phase, int unread);

}  // namespace vidorel::services
