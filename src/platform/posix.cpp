#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

#include "common/text.h"
#include "platform/launch_rules.h"
#include "platform/platform.h"

// POSIX leaves this declaration to the program. start_detached passes it on so the child inherits
// the environment.
extern char** environ;

namespace vidorel::platform {
namespace {

// Marks text made by protect_secret; unprotect_secret refuses text that does not start with it.
constexpr std::string_view PROTECTED_PREFIX = "enc1:";
constexpr size_t KEY_SIZE = 32;
// This is GCM's default nonce length in OpenSSL, so neither direction has to set it on the
// context.
constexpr size_t NONCE_SIZE = 12;
constexpr size_t TAG_SIZE = 16;

// A missing, unreadable or empty file gives "" alike, and callers treat that as "nothing known".
// Reading to the end instead of asking for the size matters for /proc and /sys, where the reported
// size does not match the content.
std::string read_small_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

std::string base64(const unsigned char* data, size_t size) {
  // Four characters for each three bytes, rounded up: 28 bytes give 40. EVP_EncodeBlock also
  // writes a terminating zero, which lands on the string's own terminator and is not counted in n.
  std::string out(4 * ((size + 2) / 3), '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(size));
  out.resize(static_cast<size_t>(n));
  return out;
}

std::optional<std::string> unbase64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out(3 * text.size() / 4, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) return std::nullopt;
  size_t padding = 0;
  // EVP_DecodeBlock counts padding as decoded zero bytes: "QQ==" returns 3, and taking off 2
  // leaves the one real byte.
  if (!text.empty() && text.back() == '=') padding = text.size() > 1 && text[text.size() - 2] == '=' ? 2 : 1;
  out.resize(static_cast<size_t>(n) - padding);
  return out;
}

// The per-user key: 32 random bytes in a 0600 file, made on first use.
std::optional<std::string> secret_key(const std::filesystem::path& key_dir, bool create) {
  const auto file = key_dir / ".secret_key";
  std::string key = read_small_file(file);
  if (key.size() == KEY_SIZE) return key;
  // A key file of the wrong length is neither used nor overwritten, since a new key could not open
  // secrets sealed under the old one. Without create, a missing key is a failure, as a fresh key
  // could not decrypt anything that exists.
  if (!key.empty() || !create) return std::nullopt;
  key.resize(KEY_SIZE);
  if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), KEY_SIZE) != 1) return std::nullopt;
  // O_EXCL lets only one creator succeed, so two racing callers end up with the same key. Giving
  // the mode here means the file never exists with wider permissions.
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    // Another thread or process made it first: use theirs.
    key = read_small_file(file);
    return key.size() == KEY_SIZE ? std::optional(key) : std::nullopt;
  }
  bool ok = ::write(fd, key.data(), KEY_SIZE) == static_cast<ssize_t>(KEY_SIZE);
  // The key is flushed before it is handed out, so that a crash does not leave a secret sealed
  // under a key that never reached the disk. fsync stands before "&& ok" so that it runs even
  // after a failed write.
  ok = ::fsync(fd) == 0 && ok;
  ::close(fd);
  if (!ok) return std::nullopt;
  return key;
}

}  // namespace

std::filesystem::path user_data_root() {
  // A variable that is set but empty counts as unset, here and in the next two lines.
  if (const char* appdata = std::getenv("APPDATA"); appdata && *appdata) return appdata;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return xdg;
  if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / ".config";
  return {};
}

// Sessions started without a login shell (services, some containers, cron)
// set neither USER nor USERNAME; the password database still names the user.
std::optional<std::string> login_name() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 1024);
  for (;;) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    const int rc = ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found);
    if (rc == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (rc == 0 && found && found->pw_name && *found->pw_name) return std::string(found->pw_name);
    break;
  }
  char login[256];
  if (::getlogin_r(login, sizeof login) == 0 && *login) return std::string(login);
  return std::nullopt;
}

std::filesystem::path executable_dir() {
  std::error_code ec;
  // The kernel keeps this link pointing at the running binary, so the answer depends on neither
  // argv[0] nor the working directory.
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe.parent_path();
}

std::optional<std::string> protect_secret(std::string_view plain, const std::filesystem::path& key_dir) {
  auto key = secret_key(key_dir, true);
  if (!key) return std::nullopt;
  unsigned char nonce[NONCE_SIZE];
  // GCM must not see the same nonce twice under one key, so each call draws a new one. The same
  // secret therefore gives a different text each time.
  if (RAND_bytes(nonce, NONCE_SIZE) != 1) return std::nullopt;
  std::string blob(reinterpret_cast<char*>(nonce), NONCE_SIZE);
  // The layout is nonce, ciphertext, tag, with the ciphertext as long as the plain text. A 5-byte
  // secret makes 12 + 5 + 16 = 33 bytes, or 44 base64 characters after the prefix. The resize must
  // come before the pointer below is taken, because it may move the buffer.
  blob.resize(NONCE_SIZE + plain.size() + TAG_SIZE);
  auto* out = reinterpret_cast<unsigned char*>(blob.data()) + NONCE_SIZE;

  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int len = 0;
  // The chain stops at the first step that fails. The order matters: the tag can be read only
  // after the final call, which adds no bytes of its own in GCM mode.
  bool ok = ctx &&
            EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr,
                               reinterpret_cast<const unsigned char*>(key->data()), nonce) == 1 &&
            EVP_EncryptUpdate(ctx, out, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                              static_cast<int>(plain.size())) == 1 &&
            EVP_EncryptFinal_ex(ctx, out + len, &len) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, TAG_SIZE, out + plain.size()) == 1;
  // Freeing a null context is allowed, so this also covers a failed allocation.
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) return std::nullopt;
  return std::string(PROTECTED_PREFIX) +
         base64(reinterpret_cast<const unsigned char*>(blob.data()), blob.size());
}

std::optional<std::string> unprotect_secret(std::string_view text, const std::filesystem::path& key_dir) {
  if (text.substr(0, PROTECTED_PREFIX.size()) != PROTECTED_PREFIX) return std::nullopt;
  auto blob = unbase64(text.substr(PROTECTED_PREFIX.size()));
  // Without the size check, the unsigned subtraction for cipher_size would wrap around on a short
  // blob.
  if (!blob || blob->size() < NONCE_SIZE + TAG_SIZE) return std::nullopt;
  auto key = secret_key(key_dir, false);
  if (!key) return std::nullopt;
  const auto* bytes = reinterpret_cast<const unsigned char*>(blob->data());
  const size_t cipher_size = blob->size() - NONCE_SIZE - TAG_SIZE;
  std::string plain(cipher_size, '\0');
  auto* out = reinterpret_cast<unsigned char*>(plain.data());

  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int len = 0;
  // The tag must be set before the final call, which does the actual authentication. Until that
  // succeeds, the bytes already in plain are unverified, so they are returned only when the whole
  // chain holds. A wrong key or an altered blob ends here as an empty result.
  bool ok = ctx &&
            EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr,
                               reinterpret_cast<const unsigned char*>(key->data()), bytes) == 1 &&
            EVP_DecryptUpdate(ctx, out, &len, bytes + NONCE_SIZE, static_cast<int>(cipher_size)) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, TAG_SIZE,
                                const_cast<unsigned char*>(bytes + NONCE_SIZE + cipher_size)) == 1 &&
            EVP_DecryptFinal_ex(ctx, out + len, &len) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) return std::nullopt;
  return plain;
}

void make_private(const std::filesystem::path& file) { ::chmod(file.c_str(), 0600); }

namespace {

// Replaces a small file whole (temporary sibling, flushed, renamed over), so a
// crash never leaves a half-written list behind.
bool replace_small_file(const std::filesystem::path& file, const std::string& content) {
  auto temporary = file;
  temporary += ".tmp" + std::to_string(::getpid());
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // Held until the rename: a stale-temporary cleaner leaves a locked file alone.
  ::flock(fd, LOCK_EX | LOCK_NB);
  bool ok = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (ok && ::rename(temporary.c_str(), file.c_str()) == 0) return true;
  ::unlink(temporary.c_str());
  return false;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // Files with Windows line ends compare like the others, and are written back with plain
    // newlines by the callers.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

bool hide_file(const std::filesystem::path& file) {
  const auto list = file.parent_path() / ".hidden";
  const auto name = file.filename().string();
  if (name.empty()) return false;
  auto lines = lines_of(read_small_file(list));
  // A name already listed means success without a write, so repeated calls add no duplicates.
  if (std::find(lines.begin(), lines.end(), name) != lines.end()) return true;
  lines.push_back(name);
  std::string content;
  for (const auto& line : lines) content += line + "\n";
  return replace_small_file(list, content);
}

// Hiding is a list entry here; the file itself stays writable.
bool clear_file_attributes(const std::filesystem::path&) { return true; }

// Sets Icon= in the [Desktop Entry] group of the folder's .directory, keeping
// whatever else a file manager stored there. Unlike the Windows read-only
// attribute, nothing here would stop later writes into the folder.
bool mark_folder_customised(const std::filesystem::path& folder, const std::filesystem::path& icon_file) {
  const auto file = folder / ".directory";
  const std::string icon_line = "Icon=./" + icon_file.filename().string();
  auto lines = lines_of(read_small_file(file));
  // in_entry says whether the scan is inside the wanted group, and placed whether the icon line
  // has been written. Together they give one icon line while other lines are copied in order.
  bool in_entry = false, placed = false;
  std::vector<std::string> out;
  for (const auto& line : lines) {
    const bool header = !line.empty() && line.front() == '[';
    // A new header closes the group. If it had no icon yet, the line goes in just before the
    // header: "[Desktop Entry]", "Name=x", "[Other]" gets it ahead of "[Other]".
    if (header && in_entry && !placed) {
      out.push_back(icon_line);
      placed = true;
    }
    if (header) in_entry = line == "[Desktop Entry]";
    // The first icon line of the group is replaced and later ones are dropped; an Icon= in another
    // group is kept.
    if (in_entry && line.rfind("Icon=", 0) == 0) {
      if (!placed) out.push_back(icon_line);
      placed = true;
      continue;
    }
    out.push_back(line);
  }
  // The group ran to the end of the file, so no following header triggered the insertion.
  if (in_entry && !placed) {
    out.push_back(icon_line);
    placed = true;
  }
  if (!placed) {
    // Sets the new group off with a blank line, unless the file was empty or already ends with
    // one.
    if (!out.empty() && !out.back().empty()) out.emplace_back();
    out.emplace_back("[Desktop Entry]");
    out.push_back(icon_line);
  }
  std::string content;
  for (const auto& line : out) content += line + "\n";
  return replace_small_file(file, content);
}

void notify_folder_changed(const std::filesystem::path& folder) {
  // File managers watch folders through inotify; touching the folder itself
  // tells the one showing its parent to draw it again.
  ::utimensat(AT_FDCWD, folder.c_str(), nullptr, 0);
}

std::optional<std::filesystem::path> find_program(std::string_view name,
                                                  const std::vector<std::filesystem::path>& candidates) {
  std::error_code ec;
  // The regular-file test is needed beside X_OK because a folder with search permission passes
  // that check as well.
  for (const auto& candidate : candidates)
    if (std::filesystem::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
  const char* path = std::getenv("PATH");
  if (!path) return std::nullopt;
  std::istringstream dirs(path);
  for (std::string dir; std::getline(dirs, dir, ':');) {
    // An empty entry in PATH traditionally means the current folder; skipping it keeps the working
    // directory out of the search.
    if (dir.empty()) continue;
    auto candidate = std::filesystem::path(dir) / std::string(name);
    if (std::filesystem::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return std::nullopt;
}

bool start_detached(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                    std::string* error) {
  // argv below holds pointers into these strings, so the list must be complete before they are
  // taken and stay untouched until posix_spawn returns.
  std::vector<std::string> argv_storage;
  argv_storage.push_back(program.string());
  argv_storage.insert(argv_storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& arg : argv_storage) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // A session of its own separates the child from this program's terminal, so closing the terminal
  // does not hang it up.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The three standard streams go to /dev/null, so the child neither reads from nor writes to this
  // program's terminal.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // The path is used as given, with no search of PATH, which is why callers resolve it with
  // find_program first. The error number is the return value, not errno.
  int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    if (error) *error = std::strerror(rc);
    return false;
  }
  // Reap the child in the background so it does not linger as a zombie.
  std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
  return true;
}

std::vector<std::filesystem::path> program_files_candidates(const std::filesystem::path&) { return {}; }

bool start_installer(const std::filesystem::path&, std::string* error) {
  if (error) *error = "installers are not started on this system";
  return false;
}

bool open_url(const std::string& url) {
  if (!is_openable_url(url)) return false;
  auto opener = find_program("xdg-open");
  // The address travels as a single argument with no shell between, so characters such as & or ;
  // in it have no special effect.
  return opener && start_detached(*opener, {url});
}

bool open_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return false;
  auto opener = find_program("xdg-open");
  return opener && start_detached(*opener, {folder.string()});
}

void use_utf8_console() {}

void return_large_blocks_to_system() {
#ifdef __GLIBC__
  // A fixed threshold turns off glibc's raising of it; 256 KiB keeps small
  // images and every ordinary allocation on the heap.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

MachineIdentitySources machine_identity_sources() {
  MachineIdentitySources sources;
  std::istringstream cpuinfo(read_small_file("/proc/cpuinfo"));
  std::string model_name, vendor, family, model, stepping, physical_id;
  std::vector<std::string> cores;  // distinct "physical id/core id" pairs
  for (std::string line; std::getline(cpuinfo, line);) {
    auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    auto key = common::trim(line.substr(0, colon));
    auto value = common::trim(line.substr(colon + 1));
    if (key == "model name" && model_name.empty())
      model_name = value;
    else if (key == "vendor_id" && vendor.empty())
      vendor = value;
    else if (key == "cpu family" && family.empty())
      family = value;
    else if (key == "model" && model.empty())
      model = value;
    else if (key == "stepping" && stepping.empty())
      stepping = value;
    else if ((key == "Hardware" || key == "CPU implementer") && vendor.empty())
      vendor = value;
    else if (key == "physical id")
      physical_id = value;
    else if (key == "core id") {
      // Hyperthreads of one core repeat the same pair, so they count once: "0/0", "0/0", "0/1",
      // "0/1" makes 2 cores. The socket part comes from the "physical id" line read earlier and
      // keeps core 0 of two sockets apart.
      std::string pair = physical_id + "/" + value;
      if (std::find(cores.begin(), cores.end(), pair) == cores.end()) cores.push_back(pair);
    }
  }
  // Without a model name the parts are joined even if some are missing: a vendor of "0x41" alone
  // gives "0x41---".
  if (!model_name.empty())
    sources.processor_id = model_name;
  else if (!vendor.empty())
    sources.processor_id = vendor + "-" + family + "-" + model + "-" + stepping;
  if (cores.empty()) {
    // No topology in cpuinfo (ARM and others): one core per distinct sibling list.
    std::vector<std::string> siblings;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/devices/system/cpu", ec)) {
      const auto name = entry.path().filename().string();
      // Accepts "cpu0" and "cpu12", and passes over neighbours such as "cpufreq" and "cpuidle".
      if (name.size() < 4 || name.compare(0, 3, "cpu") != 0 ||
          name.find_first_not_of("0123456789", 3) != std::string::npos)
        continue;
      // Threads of one core report the same list, for example "0,4" for both cpu0 and cpu4, so
      // distinct lists count cores.
      auto list = common::trim(read_small_file(entry.path() / "topology" / "thread_siblings_list"));
      if (!list.empty() && std::find(siblings.begin(), siblings.end(), list) == siblings.end())
        siblings.push_back(list);
    }
    sources.physical_cores = static_cast<int>(siblings.size());
  } else {
    sources.physical_cores = static_cast<int>(cores.size());
  }

  const std::filesystem::path dmi = "/sys/class/dmi/id";
  std::error_code ec;
  // Decided by the presence of both files; the texts read from them may still be empty.
  if (std::filesystem::exists(dmi / "board_vendor", ec) && std::filesystem::exists(dmi / "board_name", ec)) {
    sources.board_found = true;
    sources.board_manufacturer = common::trim(read_small_file(dmi / "board_vendor"));
    sources.board_product = common::trim(read_small_file(dmi / "board_name"));
  }
  // The system serial; readable by root only on most systems, then unknown.
  sources.firmware_serial = common::trim(read_small_file(dmi / "product_serial"));
  sources.installation_guid = common::trim(read_small_file("/etc/machine-id"));

  // First adapter, by name, with a universally administered unicast address.
  std::vector<std::filesystem::path> adapters;
  for (const auto& entry : std::filesystem::directory_iterator("/sys/class/net", ec))
    adapters.push_back(entry.path());
  // Directory order is not defined, so sorting keeps the choice of adapter the same from run to
  // run while the names stay the same.
  std::sort(adapters.begin(), adapters.end());
  std::uint64_t local_address = 0;
  for (const auto& adapter : adapters) {
    const auto text = common::trim(read_small_file(adapter / "address"));
    // Six pairs of hex digits and five colons make 17 characters; adapters with addresses of
    // another length are skipped.
    if (text.size() != 17) continue;
    std::uint64_t value = 0;
    bool valid = true;
    for (size_t i = 0; i < text.size() && valid; ++i) {
      // Positions 2, 5, 8, 11 and 14 must hold colons. The other twelve each shift four bits into
      // value, 48 in all.
      if (i % 3 == 2) {
        valid = text[i] == ':';
        continue;
      }
      const char c = text[i];
      int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                  : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                  : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                              : -1;
      if (digit < 0)
        valid = false;
      else
        value = (value << 4) | static_cast<std::uint64_t>(digit);
    }
    if (!valid || value == 0) continue;
    // The top byte of the 48 bits, whose two lowest bits hold the flags tested below: 02:42:...
    // has 0x02 set and is kept only as a fallback.
    const auto first_octet = value >> 40;
    if (first_octet & 0x01) continue;  // multicast
    if (first_octet & 0x02) {          // locally administered: only when nothing better
      if (local_address == 0) local_address = value;
      continue;
    }
    sources.hardware_address = value;
    break;
  }
  // Stays 0 when no adapter had a usable address.
  if (sources.hardware_address == 0) sources.hardware_address = local_address;

  struct utsname names {};
  // Joined without a separator, so "Linux" and "6.1.0" give "Linux6.1.0".
  if (::uname(&names) == 0) sources.system_name = std::string(names.sysname) + names.release;
  return sources;
}

SignatureCheck verify_installer_signature(const std::filesystem::path&, std::string_view) {
  return {false, "installers are not started on this system; the downloaded file is kept for you to inspect"};
}

}  // namespace vidorel::platform
