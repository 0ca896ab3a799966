#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace vidorel::services {

// The machine identifier sent with usage reports and message calls: ASCII
// letters, digits and "-". The service ties rows and messages to this text, so
// the way it is built must not change. Gathered afresh at every call.
std::string get_cpu_and_motherboard_id();

// The identifier built from given sources (what get_cpu_and_motherboard_id
// does after asking the platform).
std::string machine_id_from_sources(const platform::MachineIdentitySources& sources);

// The identifier used when building from the sources fails as a whole.
std::string fallback_machine_id(const platform::MachineIdentitySources& sources);

// Keeps only ASCII letters, digits and "-".
std::string clean_machine_id_text(std::string_view text);

}  // namespace vidorel::services
