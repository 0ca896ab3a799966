/*
 * Plays the publisher's service and site for a StandinServer: usage reports, an inbox of messages,
 * an ad and downloadable files. publisher_state() finds or makes the state of one server, fills it
 * from the catalogue and adds the routes, whose handlers share it by shared_ptr. Handlers run on
 * the server's worker threads and tests may change the state meanwhile, so handlers take the
 * state's mutex before touching it. The registry has a mutex of its own, which covers finding and
 * creating states but not their contents. The first call for a server must come before its routes
 * are bound, since binding is what hands them to the HTTP server.
 */
#include "publisher_routes.h"

#include <algorithm>
#include <cctype>

#include "common/atomic_file.h"
#include "standin_server.h"

namespace vidorel::standin {
namespace {

constexpr const char* JSON_TYPE = "application/json;charset=utf-8";

// Held for the whole of publisher_state(), so two threads asking for the same server cannot both
// seed a state and add the routes twice.
std::mutex registry_mutex;
// Weak: the routes' handlers own the state, so it ends with its server.
std::map<const StandinServer*, std::weak_ptr<PublisherState>> registry;

void answer_json(httplib::Response& response, int status, const Json& body) {
  response.status = status;
  response.set_content(common::dump_json(body, common::COMPACT_LAYOUT), JSON_TYPE);
}

// Accepts a relative path of letters, digits, '_', '-', '.' and '/'. "dl/a.exe" passes; "/a", an
// empty path and anything containing "..", even "a..b", do not. The characters are taken as
// unsigned because isalnum is undefined for negative values.
bool safe_site_path(const std::string& path) {
  if (path.empty() || path.front() == '/' || path.find("..") != std::string::npos) return false;
  return std::all_of(path.begin(), path.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '_' || c == '-' || c == '.' || c == '/';
  });
}

// The message as the service hands it out, without what only it keeps.
Json public_message(const Json& message) {
  // Works on a copy, so the stored message keeps its "machine_id" and "read" for later requests. A
  // message without "read" goes out with "is_read" 0.
  Json out = message;
  out.erase("machine_id");
  const bool read = message.value("read", false);
  out.erase("read");
  out["is_read"] = read ? 1 : 0;
  return out;
}

// A missing "machine_id", or one that is not a string, such as null, addresses the message to all
// machines; a string must match exactly.
bool for_machine(const Json& message, const std::string& machine_id) {
  const auto target = message.find("machine_id");
  return target == message.end() || !target->is_string() || *target == machine_id;
}

// Missing or malformed files leave the defaults: an inbox without messages and no ad. Messages
// keep the order of the file, which is also the order they are handed out in.
void seed_from_catalogue(PublisherState& state, const std::filesystem::path& catalogue) {
  if (catalogue.empty()) return;
  std::string text;
  if (common::read_file(catalogue / "publisher" / "messages.json", text)) {
    if (auto messages = common::parse_json(text); messages && messages->is_array())
      for (const auto& message : *messages) state.messages.push_back(message);
  }
  if (common::read_file(catalogue / "publisher" / "ad.html", text)) state.ad_html = text;
}

// The lambdas copy the shared_ptr, and that keeps the state alive: the registry holds just a weak
// reference.
void add_routes(StandinServer& server, const std::shared_ptr<PublisherState>& state) {
  const std::filesystem::path catalogue = server.options().catalogue;

  server.post(
      R"(/api/usage_report\.php)", [state](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(state->mutex);
        // The body is kept before it is checked, so a report answered with 400 still shows up in
        // usage_bodies but adds nothing to usage_logs.
        state->usage_bodies.push_back(request.body);
        auto report = common::parse_json(request.body);
        if (!report || !report->is_object() || !report->contains("logs") || !(*report)["logs"].is_array()) {
          answer_json(response, 400, Json{{"success", false}, {"error", "logs missing"}});
          return;
        }
        for (const auto& entry : (*report)["logs"]) state->usage_logs.push_back(entry);
        answer_json(response, 200, state->usage_answer);
      });

  server.get(R"(/api/get_messages\.php)",
             [state](const httplib::Request& request, httplib::Response& response) {
               const std::string machine_id = request.get_param_value("machine_id");
               if (machine_id.empty()) {
                 answer_json(response, 400, Json{{"success", false}, {"error", "machine_id missing"}});
                 return;
               }
               // Read messages are left out unless the parameter is exactly "1"; "true" counts as
               // no.
               const bool include_read = request.get_param_value("include_read") == "1";
               std::lock_guard lock(state->mutex);
               Json messages = Json::array();
               for (const auto& message : state->messages) {
                 if (!for_machine(message, machine_id)) continue;
                 if (!include_read && message.value("read", false)) continue;
                 messages.push_back(public_message(message));
               }
               answer_json(response, 200, Json{{"success", true}, {"messages", messages}});
             });

  server.post(R"(/api/mark_message_read\.php)",
              [state](const httplib::Request& request, httplib::Response& response) {
                auto body = common::parse_json(request.body);
                std::lock_guard lock(state->mutex);
                // A body that is not JSON is recorded as a JSON string of its raw text, so refused
                // requests can be inspected too.
                state->mark_read_requests.push_back(body ? *body : Json(request.body));
                if (!body || !body->is_object() || !body->contains("message_id")) {
                  answer_json(response, 400, Json{{"success", false}});
                  return;
                }
                bool found = false;
                for (auto& message : state->messages) {
                  // The comparison includes the JSON type: an id of 5 is not matched by "5". The
                  // loop does not stop at the first hit, so messages sharing an id are marked
                  // together. An unknown id gets status 200 with success false.
                  if (message.value("id", Json()) == (*body)["message_id"]) {
                    message["read"] = true;
                    found = true;
                  }
                }
                answer_json(response, 200, Json{{"success", found}});
              });

  server.post(R"(/api/delete_message\.php)", [state](const httplib::Request& request,
                                                     httplib::Response& response) {
    auto body = common::parse_json(request.body);
    std::lock_guard lock(state->mutex);
    state->delete_requests.push_back(body ? *body : Json(request.body));
    if (!body || !body->is_object() || !body->contains("message_id")) {
      answer_json(response, 400, Json{{"success", false}});
      return;
    }
    const Json id = (*body)["message_id"];
    // Success is judged by the inbox having shrunk, so an unknown id gives false. With
    // delete_succeeds off nothing is removed and the answer is false as well, still with status
    // 200.
    const auto before = state->messages.size();
    if (state->delete_succeeds) {
      state->messages.erase(std::remove_if(state->messages.begin(), state->messages.end(),
                                           [&](const Json& m) { return m.value("id", Json()) == id; }),
                            state->messages.end());
    }
    answer_json(response, 200, Json{{"success", state->delete_succeeds && state->messages.size() < before}});
  });

  server.get(R"(/api/get_ad\.php)", [state](const httplib::Request&, httplib::Response& response) {
    std::lock_guard lock(state->mutex);
    response.status = 200;
    response.set_content(state->ad_html.value_or(""), "text/html;charset=utf-8");
  });

  // Looks in site_files first, so a file set by a test hides the catalogue's file of the same
  // path. The bytes are copied under the lock, and the disk is read after it is released, so a
  // slow read does not hold up other handlers.
  auto serve_site_file = [state, catalogue](const std::string& path, httplib::Response& response,
                                            const char* content_type) {
    std::string bytes;
    bool found = false;
    {
      std::lock_guard lock(state->mutex);
      if (auto it = state->site_files.find(path); it != state->site_files.end()) {
        bytes = it->second;
        found = true;
      }
    }
    if (!found && safe_site_path(path) && !catalogue.empty())
      found = common::read_file(catalogue / "site" / path, bytes);
    if (!found) {
      response.status = 404;
      response.set_content("<html><body>Not found</body></html>", "text/html");
      return;
    }
    response.status = 200;
    response.set_content(bytes, content_type);
  };

  server.get(R"(/version\.txt)", [serve_site_file](const httplib::Request&, httplib::Response& response) {
    serve_site_file("version.txt", response, "text/plain");
  });
  server.get(R"(/dl/([^/]+))",
             [serve_site_file](const httplib::Request& request, httplib::Response& response) {
               // The capture is the name after "/dl/": "/dl/setup.exe" looks up "dl/setup.exe".
               serve_site_file("dl/" + std::string(request.matches[1]), response, "application/octet-stream");
             });
  server.get(R"(/vidorel)", [](const httplib::Request&, httplib::Response& response) {
    response.status = 200;
    response.set_content("<html><body><h1>Vidorel</h1><p>Download page</p></body></html>",
                         "text/html;charset=utf-8");
  });
}

}  // namespace

std::shared_ptr<PublisherState> publisher_state(StandinServer& server) {
  std::lock_guard lock(registry_mutex);
  // Once a server and its handlers are gone the weak pointer no longer locks, so another server at
  // the same address gets a fresh state instead of the old one.
  if (auto existing = registry[&server].lock()) return existing;
  auto state = std::make_shared<PublisherState>();
  // Seeding comes before the routes are added, so no handler can see a half-filled state.
  seed_from_catalogue(*state, server.options().catalogue);
  add_routes(server, state);
  registry[&server] = state;
  return state;
}

// The returned pointer can be dropped because the handlers hold their own. If a test has already
// asked for the state, this finds it and adds nothing.
void register_publisher_routes(StandinServer& server) { publisher_state(server); }

}  // namespace vidorel::standin
