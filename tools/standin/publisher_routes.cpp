#include "publisher_routes.h"

#include "standin_server.h"

namespace vidorel::standin {

void register_publisher_routes(StandinServer&) {}

}  // namespace vidorel::standin
