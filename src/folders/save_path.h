#pragma once

#include <string>
#include <string_view>

namespace vidorel::folders {

// The save folder as the run stores it: white space stripped, made absolute
// against the working folder and lexically normal, no trailing separator.
// A relative path kept as typed would mean another folder once the working
// folder changes (markers, the index and the history hold it). Blank text
// stays blank so the run can refuse it.
std::string absolute_save_path(std::string_view text);

}  // namespace vidorel::folders
