#pragma once

// The few things that differ between Windows and POSIX. Everything above this
// layer is the same on both systems; windows.cpp and posix.cpp implement it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vidorel::platform {

// Per-user application data folder: %APPDATA% on Windows; on POSIX APPDATA when
// set, else $XDG_CONFIG_HOME, else ~/.config. Empty when none can be found.
std::filesystem::path user_data_root();

// The name the system gives the user running the program: the password
// database's entry of the effective user, else the login name (POSIX); the
// Windows user-name call. Nothing when none is found.
std::optional<std::string> login_name();

// Folder of the running executable.
std::filesystem::path executable_dir();

// Protects a secret for the current user (DPAPI on Windows; AES-256-GCM with a
// 0600 key file kept in key_dir on POSIX). The result is printable text.
std::optional<std::string> protect_secret(std::string_view plain, const std::filesystem::path& key_dir);
std::optional<std::string> unprotect_secret(std::string_view protected_text,
                                            const std::filesystem::path& key_dir);

// Restricts a file to its owner (0600 on POSIX; nothing to do on Windows).
void make_private(const std::filesystem::path& file);

// Hides a file in its folder: the hidden/system attributes on Windows, an entry
// in the folder's ".hidden" list on POSIX.
bool hide_file(const std::filesystem::path& file);

// Takes the hidden, system and read-only attributes off a file so it can be
// replaced (Windows refuses to overwrite such a file); hide_file puts them
// back. Nothing to do on POSIX. True when the file is missing.
bool clear_file_attributes(const std::filesystem::path& file);

// Marks a folder as customised so the shell reads its desktop.ini (the
// read-only attribute on Windows; a ".directory" file naming the icon on
// POSIX), then tells the shell to redraw it.
bool mark_folder_customised(const std::filesystem::path& folder, const std::filesystem::path& icon_file);
void notify_folder_changed(const std::filesystem::path& folder);

// Finds a program: first the given candidate paths, then the search path.
std::optional<std::filesystem::path> find_program(std::string_view name,
                                                  const std::vector<std::filesystem::path>& candidates = {});

// Where a program installed under the system's program folders would be:
// relative (e.g. "Internet Download Manager/IDMan.exe") under the 32-bit
// program folder first, then the native one. The folders come from the
// ProgramFiles(x86) and ProgramFiles variables when set. Empty on POSIX.
std::vector<std::filesystem::path> program_files_candidates(const std::filesystem::path& relative);

// Starts a program detached, without a console and without waiting. The
// arguments go to the program as they are; no shell is involved.
bool start_detached(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                    std::string* error = nullptr);

// Starts a verified installer the way the system's shell would, so Windows
// can ask for elevation; no arguments. Not supported on POSIX.
bool start_installer(const std::filesystem::path& installer, std::string* error = nullptr);

// Hands an http or https address (is_openable_url) to the system's opener,
// or shows an existing folder. Anything else is refused without starting
// anything.
bool open_url(const std::string& url);
bool open_folder(const std::filesystem::path& folder);

// Makes the console show UTF-8 output as text (a no-op on POSIX, where
// terminals already do).
void use_utf8_console();

// Large blocks (decoded pictures, the composite's canvas) go back to the
// system when freed. Without this, glibc raises its mmap threshold after the
// first large free and keeps such blocks in the arena of whichever thread
// freed them, so a long batch with many worker threads holds hundreds of
// megabytes it no longer uses. Call once, first thing in main. Windows' heap
// returns large blocks by itself: nothing to do there.
void return_large_blocks_to_system();

// Sources of the machine identity. Each is empty (or 0) when it cannot be read.
struct MachineIdentitySources {
  std::string processor_id;  // the processor description the system reports
  int physical_cores = 0;
  bool board_found = false;  // the board query gave a manufacturer and a product
  std::string board_manufacturer;
  std::string board_product;
  std::string firmware_serial;         // firmware (BIOS / DMI system) serial number
  std::string installation_guid;       // MachineGuid; /etc/machine-id on POSIX
  std::uint64_t hardware_address = 0;  // a network adapter's MAC as a 48-bit number
  std::string system_name;             // the system's name followed by its release, e.g. Windows10
};
MachineIdentitySources machine_identity_sources();

// Whether an installer's signature verifies and names the expected signer.
struct SignatureCheck {
  bool trusted = false;
  std::string reason;  // readable, for the error box when not trusted
};
SignatureCheck verify_installer_signature(const std::filesystem::path& file,
                                          std::string_view expected_signer);

}  // namespace vidorel::platform
