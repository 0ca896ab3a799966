#pragma once

// Rules for starting other programs that hold on every system, kept apart
// from the system calls so they can be tested anywhere.

#include <string>
#include <string_view>
#include <vector>

namespace vidorel::platform {

// One argument quoted so that the C runtime's argv parser (the rules every
// Windows program built with the Microsoft runtime follows) gives it back
// unchanged. UTF-8 in, UTF-8 out; only ASCII blanks, quotes and backslashes
// matter, and UTF-8 never puts those inside a longer character.
std::string quote_windows_argument(std::string_view argument);

// The whole command line: the program, then each argument, blank-separated.
// The program name is parsed by other rules (no backslash escapes), so it is
// always quoted and may not hold a quote itself.
std::string windows_command_line(std::string_view program, const std::vector<std::string>& arguments);

// Whether an address may be handed to the system's opener: http or https,
// with a host, and without blanks or control characters that a shell or
// handler could read differently. Anything else (file:, javascript:, a
// bare path) is refused.
bool is_openable_url(std::string_view url);

}  // namespace vidorel::platform
