#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/json_io.h"

namespace vidorel::standin {

class StandinServer;

// What the stand-in publisher service and site hold and what they were sent.
// Seeded from the catalogue ("publisher/messages.json", "publisher/ad.html";
// the site's files under "site/", e.g. "site/version.txt", "site/dl/...");
// tests change it through publisher_state() at any time. Lock `mutex` around
// every access once the server runs.
struct PublisherState {
  std::mutex mutex;

  // POST /api/usage_report.php: every body as received, and the answer.
  std::vector<std::string> usage_bodies;
  std::vector<Json> usage_logs;  // the entries of every well-formed report, in order
  Json usage_answer = Json{{"success", true}};

  // The inbox: objects with "id", "message", "message_type" and, kept here
  // only, "machine_id" (absent: every machine) and "read".
  std::vector<Json> messages;
  std::vector<Json> mark_read_requests;
  std::vector<Json> delete_requests;
  bool delete_succeeds = true;

  std::optional<std::string> ad_html;  // nothing: an empty body

  // Site files by path below the root ("version.txt", "dl/Vidorel.7.2.0.exe");
  // looked up here first, then under the catalogue's "site/".
  std::map<std::string, std::string> site_files;
};

// The state of this server's publisher routes, made (and its routes added)
// on first use; it lives as long as the server.
std::shared_ptr<PublisherState> publisher_state(StandinServer& server);

// Adds the publisher service and site paths; called by StandinServer::start().
void register_publisher_routes(StandinServer& server);

}  // namespace vidorel::standin
