#pragma once

namespace vidorel::standin {

class StandinServer;

// Adds the publisher service and site paths; called by StandinServer::start().
void register_publisher_routes(StandinServer& server);

}  // namespace vidorel::standin
