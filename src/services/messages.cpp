#include "services/messages.h"

#include <algorithm>
#include <chrono>
#include <mutex>

#include "common/http_client.h"
#include "common/log.h"
#include "common/text.h"
#include "services/machine_id.h"
#include "services/publisher_calls.h"

namespace vidorel::services {
namespace {

constexpr auto FETCH_TIMEOUT = std::chrono::seconds(5);
// Applies to each message separately, as open_inbox sends one request per message.
constexpr auto MARK_READ_TIMEOUT = std::chrono::seconds(3);
constexpr auto DELETE_TIMEOUT = std::chrono::seconds(5);

// Guards both inbox and unread. It is not recursive, so code that holds it must not call the
// public functions that lock it.
std::mutex inbox_mutex;
std::vector<Json> inbox;
// Raised by add_locked only; open_inbox adds messages without counting them, as they are about to
// be shown.
int unread = 0;

// The pointer leads into message and is valid only while that object lives unchanged.
const Json* member(const Json& message, const char* key) {
  if (!message.is_object()) return nullptr;
  const auto it = message.find(key);
  return it == message.end() ? nullptr : &*it;
}

// An id that tells messages apart: present, not null and not an empty text.
const Json* message_id(const Json& message) {
  const Json* id = member(message, "id");
  if (!id || id->is_null() || (id->is_string() && id->get_ref<const std::string&>().empty())) return nullptr;
  return id;
}

// Messages without a usable id match nothing here, so they are not treated as duplicates. Ids are
// compared as JSON values: the number 5 and the text "5" differ.
bool has_id(const std::vector<Json>& messages, const Json& id) {
  return std::any_of(messages.begin(), messages.end(), [&](const Json& m) {
    const Json* other = message_id(m);
    return other && *other == id;
  });
}

std::string message_text(const Json& message) {
  const Json* text = member(message, "message");
  return text && text->is_string() ? text->get<std::string>() : std::string();
}

// A missing or non-text type counts as "info", which message_style shows in its default style.
std::string message_type(const Json& message) {
  const Json* type = member(message, "message_type");
  return type && type->is_string() ? type->get<std::string>() : std::string("info");
}

// GET the message list; nothing unless status 200 with success true.
std::optional<std::vector<Json>> get_messages(bool include_read, const char* error_prefix) {
  const std::string url = publisher_service_url("/api/get_messages.php");
  if (url.empty()) return std::nullopt;
  const std::string machine_id = get_cpu_and_motherboard_id();
  if (machine_id.empty()) return std::nullopt;
  auto request = publisher_request("GET", url, FETCH_TIMEOUT);
  request.query = {{"machine_id", machine_id}, {"include_read", include_read ? "1" : "0"}};
  const auto response = common::http_request(request);
  if (!response.answered()) {
    common::log_debug(error_prefix + response.error);
    return std::nullopt;
  }
  const auto answer = confirmed_answer(response);
  if (!answer) {
    // The body is parsed again only to log an answer that is not JSON; other refused answers
    // return without a log line.
    if (response.status == 200 && !common::parse_json(response.body))
      common::log_debug(std::string(error_prefix) + "the answer is not JSON");
    return std::nullopt;
  }
  // A confirmed answer without a "messages" array gives an empty list, which callers can tell
  // apart from a failed request.
  std::vector<Json> messages;
  const auto list = answer->find("messages");
  if (list != answer->end() && list->is_array()) {
    for (const auto& message : *list) messages.push_back(message);
  }
  return messages;
}

// The caller must hold inbox_mutex. Keeping the lock outside lets check_messages add a whole batch
// under one lock.
bool add_locked(const Json& message) {
  if (!message.is_object() || message_text(message).empty()) return false;
  if (const Json* id = message_id(message); id && has_id(inbox, *id)) return false;
  inbox.push_back(message);
  ++unread;
  return true;
}

}  // namespace

bool add_message_to_inbox(const Json& message) {
  std::lock_guard lock(inbox_mutex);
  return add_locked(message);
}

std::vector<Json> check_messages() {
  std::vector<Json> added;
  const auto fetched = get_messages(false, "خطا در بررسی پیام‌ها: ");
  if (!fetched) return added;
  // Locked only after the fetch has finished, so a slow service does not block threads that read
  // the inbox or the count.
  std::lock_guard lock(inbox_mutex);
  for (const auto& message : *fetched) {
    if (add_locked(message)) added.push_back(message);
  }
  return added;
}

std::vector<Json> fetch_all_messages_from_server() {
  auto fetched = get_messages(true, "خطا در دریافت پیام‌ها: ");
  return fetched ? std::move(*fetched) : std::vector<Json>{};
}

std::vector<Json> open_inbox() {
  const auto fetched = fetch_all_messages_from_server();
  std::vector<Json> shown;
  {
    std::lock_guard lock(inbox_mutex);
    for (const auto& message : fetched) {
      // A message without text would be an empty card.
      if (!message.is_object() || message_text(message).empty()) continue;
      const Json* id = message_id(message);
      if (id && has_id(inbox, *id)) continue;
      inbox.push_back(message);
    }
    // A copy is taken so that the requests below can run without the lock while other threads
    // change the inbox.
    shown = inbox;
    unread = 0;
  }
  const std::string url = publisher_service_url("/api/mark_message_read.php");
  if (!url.empty()) {
    const std::string machine_id = get_cpu_and_motherboard_id();
    for (const auto& message : shown) {
      const Json* id = message_id(message);
      if (!id) continue;
      Json body = Json::object();
      // The id goes back with the JSON type it arrived with, number or text.
      body["message_id"] = *id;
      body["machine_id"] = machine_id;
      auto request = publisher_request("POST", url, MARK_READ_TIMEOUT);
      request.body = common::dump_json(body, common::SPACED_ASCII_LAYOUT);
      request.content_type = "application/json";
      common::http_request(request);  // failures change nothing
    }
  }
  return shown;
}

bool delete_message(const Json& message) {
  const Json* id = message_id(message);
  const std::string url = publisher_service_url("/api/delete_message.php");
  // With no id or no service address there is nothing to ask the service, and only the local
  // removal below takes place.
  if (id && !url.empty()) {
    Json body = Json::object();
    body["message_id"] = *id;
    auto request = publisher_request("POST", url, DELETE_TIMEOUT);
    request.body = common::dump_json(body, common::SPACED_ASCII_LAYOUT);
    request.content_type = "application/json";
    const auto response = common::http_request(request);
    if (!response.answered()) {
      common::log_debug("خطا در حذف پیام: " + response.error);
      return false;
    }
    // Unless the service confirms the deletion, the local copy stays, so the message does not
    // vanish here while it still exists there.
    if (!confirmed_answer(response)) return false;
  }
  std::lock_guard lock(inbox_mutex);
  const Json wanted = id ? *id : Json();
  inbox.erase(std::remove_if(inbox.begin(), inbox.end(),
                             [&](const Json& m) {
                               const Json* other = message_id(m);
                               return id ? (other && *other == wanted) : other == nullptr;
                             }),
              inbox.end());
  return true;
}

// Returns a copy, so the caller can go through it without holding the lock.
std::vector<Json> inbox_messages() {
  std::lock_guard lock(inbox_mutex);
  return inbox;
}

int unread_message_count() {
  std::lock_guard lock(inbox_mutex);
  return unread;
}

void clear_inbox() {
  std::lock_guard lock(inbox_mutex);
  inbox.clear();
  unread = 0;
}

MessageStyle message_style(std::string_view type) {
  if (type == "error") return {"⚠️", "پیام مهم", "#e74c3c"};
  if (type == "warning") return {"⚠️", "هشدار", "#f39c12"};
  if (type == "success") return {"✅", "پیام موفقیت", "#27ae60"};
  // Every type not listed above, "info" included, ends up here.
  return {"ℹ️", "پیام", "#3498db"};
}

std::string message_log_line(const Json& message) {
  const auto style = message_style(message_type(message));
  return style.icon + " " + style.title + ": " + message_text(message);
}

namespace {

// Where the address that starts at begin ends: before any Unicode white
// space (no-break and ideographic spaces included) or a listed character.
size_t url_end(std::string_view text, size_t begin) {
  // All of these are ASCII, so testing single bytes cannot match part of a multi-byte letter.
  static constexpr std::string_view ENDS = "<>\"{}|\\^`[]";
  size_t end = begin;
  while (end < text.size()) {
    if (ENDS.find(text[end]) != std::string_view::npos) break;
    // Decoding moves a copy of the index, so when the character is a space, end still points in
    // front of it.
    size_t next = end;
    if (common::is_unicode_space(common::next_code_point(text, next))) break;
    end = next;
  }
  return end;
}

}  // namespace

std::vector<std::string> extract_urls(std::string_view text) {
  std::vector<std::string> urls;
  size_t pos = 0;
  while ((pos = text.find("http", pos)) != std::string_view::npos) {
    size_t i = pos + 4;
    if (i < text.size() && text[i] == 's') ++i;
    // i is at most text.size() here, so compare does not throw even when the text ends right after
    // "http".
    if (text.compare(i, 3, "://") != 0) {
      ++pos;
      continue;
    }
    i += 3;
    const size_t end = url_end(text, i);
    // Nothing follows the "://", so this is not an address; the search goes on one character
    // later.
    if (end == i) {
      ++pos;
      continue;
    }
    urls.emplace_back(text.substr(pos, end - pos));
    // Continuing behind the address keeps an "http" inside it, as in a query value, from being
    // listed as a second one.
    pos = end;
  }
  return urls;
}

std::string messages_menu_label(int count) {
  return count > 0 ? "🔔 پیام‌ها (" + std::to_string(count) + ")"
                   : std::string("📬 پیام‌ها");
}

// Unlike the menu label, this one shows the count even when it is zero.
std::string messages_blink_label(bool first_phase, int count) {
  return (first_phase ? "🔔 پیام جدید! (" : "📬 پیام‌ها (") + std::to_string(count) + ")";
}

}  // namespace vidorel::services
