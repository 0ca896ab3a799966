#ifndef NOMINMAX
#define NOMINMAX
#endif
// The other system headers need the types windows.h defines.
// clang-format off
#include <windows.h>
// clang-format on
#include <rpc.h>
#include <shellapi.h>
#include <shlobj.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/launch_rules.h"
#include "platform/platform.h"
#include "platform/wmic_answers.h"

namespace vidorel::platform {
namespace {

// Converts in two calls: the first has no output buffer and only measures, the second fills a
// string of exactly that size. Empty text returns early because the system call treats a length of
// zero as an error. Passing the length explicitly means no terminator is counted or written.
std::wstring widen(std::string_view text) {
  if (text.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

// Same measure-then-fill pattern as widen(), in the other direction. The size is in bytes, so one
// UTF-16 unit can yield up to three.
std::string narrow(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                       nullptr, nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr,
                      nullptr);
  return out;
}

// The management command writes UTF-16 when its output is not a console on
// some systems and the OEM code page on others.
std::string command_output_text(const std::string& bytes) {
  // Two signs of UTF-16: the byte order mark FF FE, or a zero second byte, as in 4E 00 for "N".
  // The second test catches output without a mark, since plain OEM text has no zero there.
  const bool utf16 = (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                      static_cast<unsigned char>(bytes[1]) == 0xFE) ||
                     (bytes.size() >= 2 && bytes[1] == '\0');
  if (utf16) {
    // Skips the two mark bytes when present, so that the mark does not end up as a character in
    // front of the first value.
    size_t start = (static_cast<unsigned char>(bytes[0]) == 0xFF) ? 2 : 0;
    // The division drops an odd trailing byte, which keeps the loop in range: 7 bytes starting
    // with the mark give (7 - 2) / 2 = 2 units.
    std::wstring wide((bytes.size() - start) / 2, L'\0');
    // Low byte first. The casts to unsigned char matter: a plain char of 0x80 or more would be
    // sign-extended and overwrite the high byte.
    for (size_t i = 0; i < wide.size(); ++i)
      wide[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[start + 2 * i]) |
                                     (static_cast<unsigned char>(bytes[start + 2 * i + 1]) << 8));
    return narrow(wide);
  }
  // OEM text goes through UTF-16 because the system has no direct conversion from one code page to
  // another.
  const int size = MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), size);
  return narrow(wide);
}

// The defaults describe a failure, so an early return needs no further work. Test finished as well
// as exit_code; after a time-out, output can still hold what was read until then.
struct CommandResult {
  bool finished = false;  // ran and exited within the time-out
  DWORD exit_code = 1;
  std::string output;
};

// Runs a program without a window, reading its standard output; killed after
// the time-out.
CommandResult run_hidden(const std::wstring& program, const std::wstring& arguments, DWORD timeout_ms) {
  CommandResult result;
  // TRUE makes both pipe ends inheritable, which the child needs for its write end.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return result;
  // Takes the read end out of inheritance again, so that the child gets only the end it writes to.
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  // Both streams go into the same pipe, so error messages appear in output mixed with the normal
  // text.
  startup.hStdOutput = write_end;
  startup.hStdError = write_end;
  startup.hStdInput = nullptr;
  PROCESS_INFORMATION process{};
  // The quotes keep a program path with spaces together as one word. It must be a modifiable
  // string: CreateProcessW may write into the command line buffer.
  std::wstring command_line = L"\"" + program + L"\" " + arguments;
  const BOOL started = CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                      nullptr, nullptr, &startup, &process);
  // A started child has its own inherited copy, so this one is closed whether or not the start
  // worked.
  CloseHandle(write_end);
  if (!started) {
    CloseHandle(read_end);
    return result;
  }

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  char buffer[4096];
  // Peeks before reading because ReadFile on an empty pipe would block. Reading while the child
  // runs is needed too: a child that fills the pipe would otherwise wait for a reader and never
  // exit.
  for (;;) {
    DWORD available = 0;
    if (PeekNamedPipe(read_end, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
      DWORD got = 0;
      if (ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0)
        result.output.append(buffer, got);
      continue;
    }
    // The 20 ms wait also paces the loop, so an idle child does not cost a busy spin.
    if (WaitForSingleObject(process.hProcess, 20) == WAIT_OBJECT_0) {
      // The child may have written between the last peek and its exit; this collects what is left
      // in the pipe.
      DWORD got = 0;
      while (PeekNamedPipe(read_end, nullptr, 0, nullptr, &available, nullptr) && available > 0 &&
             ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0)
        result.output.append(buffer, got);
      // The one place where finished becomes true, so a program that was killed or never started
      // keeps false and exit code 1.
      result.finished = GetExitCodeProcess(process.hProcess, &result.exit_code) != 0;
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      TerminateProcess(process.hProcess, 1);
      // Termination is asynchronous; this gives the process up to a second to be gone before its
      // handles are closed.
      WaitForSingleObject(process.hProcess, 1000);
      break;
    }
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(read_end);
  return result;
}

// winerror.h of older MinGW headers lacks it.
constexpr DWORD ELEVATION_REQUIRED = 740;

// Marks text written by protect_secret(); unprotect_secret() refuses text without it. Changing
// this or the entropy makes settings already stored unreadable.
constexpr std::string_view PROTECTED_PREFIX = "enc1:";
// Ties the protected text to this program: another program of the same user
// has to know it to unprotect the text.
constexpr std::string_view PROTECT_ENTROPY = "vidorel-settings";

// The position of a character is its six-bit value, so encoding indexes this string and decoding
// searches it.
constexpr std::string_view BASE64_ALPHABET =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Packs three bytes into 24 bits and emits four digits of six bits; missing bytes count as zero
// and their digits become "=". "Hi" is 48 69, packed as 0x486900, which splits into 18, 6, 36 and
// gives "SGk=".
std::string base64(const unsigned char* data, size_t size) {
  std::string out;
  // Rounds up to whole groups: 4 bytes need 4 * (6 / 3) = 8 characters.
  out.reserve(4 * ((size + 2) / 3));
  for (size_t i = 0; i < size; i += 3) {
    const unsigned value = (static_cast<unsigned>(data[i]) << 16) |
                           (i + 1 < size ? static_cast<unsigned>(data[i + 1]) << 8 : 0u) |
                           (i + 2 < size ? static_cast<unsigned>(data[i + 2]) : 0u);
    out += BASE64_ALPHABET[(value >> 18) & 63];
    out += BASE64_ALPHABET[(value >> 12) & 63];
    out += i + 1 < size ? BASE64_ALPHABET[(value >> 6) & 63] : '=';
    out += i + 2 < size ? BASE64_ALPHABET[value & 63] : '=';
  }
  return out;
}

// Strict: whole groups of four, padding only at the end.
std::optional<std::string> unbase64(std::string_view text) {
  // Empty text passes this test and decodes to an empty string, not to nullopt; the caller has to
  // check for it separately.
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(3 * text.size() / 4);
  for (size_t i = 0; i < text.size(); i += 4) {
    unsigned value = 0;
    int padding = 0;
    for (size_t j = 0; j < 4; ++j) {
      const char c = text[i + j];
      // Padding counts only as the third or fourth character of the last group. Elsewhere "="
      // falls through to the search below, is not found there and rejects the text.
      if (c == '=' && i + 4 == text.size() && j >= 2) {
        ++padding;
        value <<= 6;
        continue;
      }
      const auto digit = BASE64_ALPHABET.find(c);
      // The padding test rejects a digit after "=", as in "SG=k".
      if (digit == std::string_view::npos || padding > 0) return std::nullopt;
      value = (value << 6) | static_cast<unsigned>(digit);
    }
    // One byte is dropped for each padding character: "SGk=" rebuilds 0x486900 and yields 48 69,
    // without the third byte.
    out += static_cast<char>((value >> 16) & 0xFF);
    if (padding < 2) out += static_cast<char>((value >> 8) & 0xFF);
    if (padding < 1) out += static_cast<char>(value & 0xFF);
  }
  return out;
}

std::string system_error_text(DWORD code) { return std::system_category().message(static_cast<int>(code)); }

// A variable that is set but empty also gives nullopt: the first call returns 1 for the
// terminator, the second returns 0 characters.
std::optional<std::wstring> environment_text(const wchar_t* name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring value(size, L'\0');
  const DWORD written = GetEnvironmentVariableW(name, value.data(), size);
  // On success the count excludes the terminator and so is below size. A count of size or more
  // means the value grew between the two calls and was not copied.
  if (written == 0 || written >= size) return std::nullopt;
  value.resize(written);
  return value;
}

// Returns an empty path on failure. The system allocates the string, and it has to be freed even
// when the call fails; freeing null does nothing.
std::filesystem::path known_folder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  std::filesystem::path result;
  if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path)) && path) result = path;
  CoTaskMemFree(path);
  return result;
}

// The extended form of an absolute path ("\\?\C:\…", "\\?\UNC\server\…"), which
// the file calls take past MAX_PATH (260 characters); a relative path as it
// is. The prefix also turns off the system's own tidying of the path, so that
// is done here: backslashes only, no "." or ".." steps, no trailing separator.
std::wstring long_path_form(const std::filesystem::path& path) {
  const std::wstring text = path.wstring();
  if (!path.is_absolute() || text.rfind(L"\\\\?\\", 0) == 0 || text.rfind(L"\\\\.\\", 0) == 0) return text;
  std::wstring clean = path.lexically_normal().make_preferred().wstring();
  if (clean.size() > 3 && clean.back() == L'\\') clean.pop_back();
  if (clean.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + clean.substr(2);
  return L"\\\\?\\" + clean;
}

// Adds and removes attributes, keeping the rest: SetFileAttributesW replaces
// the whole set, and NORMAL is only valid on its own.
bool change_attributes(const std::filesystem::path& file, DWORD add, DWORD remove = 0) {
  const std::wstring path = long_path_form(file);
  const DWORD current = GetFileAttributesW(path.c_str());
  if (current == INVALID_FILE_ATTRIBUTES) return false;
  DWORD wanted = ((current | add) & ~remove) & ~static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL);
  if (wanted == 0) wanted = FILE_ATTRIBUTE_NORMAL;
  if (wanted == current) return true;
  return SetFileAttributesW(path.c_str(), wanted) != 0;
}

// The error_code overload turns an unreadable or malformed path into false instead of an
// exception, so callers can probe many candidates.
bool is_program_file(const std::filesystem::path& file) {
  std::error_code ec;
  return std::filesystem::is_regular_file(file, ec);
}

// Starts a target through the shell, which can show the administrator prompt. A null error is
// allowed.
bool shell_start(const std::wstring& target, const std::wstring& parameters, std::string* error) {
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // NOASYNC makes the call finish its work before returning, so it does not depend on this thread
  // living on. NOCLOSEPROCESS hands back a process handle that has to be closed here.
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_NOCLOSEPROCESS;
  info.lpVerb = L"open";
  info.lpFile = target.c_str();
  info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info)) {
    if (error) *error = system_error_text(GetLastError());
    return false;
  }
  // The handle can be null after a success, for instance when a running program took over the
  // request.
  if (info.hProcess) CloseHandle(info.hProcess);
  return true;
}

}  // namespace

std::optional<std::string> login_name() {
  wchar_t name[257] = {};  // UNLEN + 1
  DWORD size = 257;
  if (!GetUserNameW(name, &size) || size <= 1) return std::nullopt;
  return narrow(std::wstring_view(name, size - 1));
}

// The environment variable takes precedence over the system's folder setting, so a changed APPDATA
// moves the data. The result is an empty path if both fail.
std::filesystem::path user_data_root() {
  if (auto appdata = environment_text(L"APPDATA"); appdata && !appdata->empty()) return *appdata;
  return known_folder(FOLDERID_RoamingAppData);
}

std::filesystem::path executable_dir() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    // A path that does not fit is cut off and the returned size equals the buffer size. Only a
    // smaller result is complete; otherwise the buffer doubles, from 260 to 520 and so on.
    const DWORD size = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (size == 0) return {};
    if (size < buffer.size()) {
      buffer.resize(size);
      return std::filesystem::path(buffer).parent_path();
    }
    buffer.resize(buffer.size() * 2);
  }
}

// Encrypts with the data protection API, bound to the current user account, and wraps the binary
// result as prefix plus base64 so it can be stored as text. The path is not used here. nullopt
// means nothing was protected.
std::optional<std::string> protect_secret(std::string_view plain, const std::filesystem::path&) {
  // The structure wants non-const pointers, but the call only reads its inputs, so the casts do
  // not lead to a write.
  DATA_BLOB input{static_cast<DWORD>(plain.size()), reinterpret_cast<BYTE*>(const_cast<char*>(plain.data()))};
  DATA_BLOB entropy{static_cast<DWORD>(PROTECT_ENTROPY.size()),
                    reinterpret_cast<BYTE*>(const_cast<char*>(PROTECT_ENTROPY.data()))};
  DATA_BLOB output{};
  // UI_FORBIDDEN makes the call fail where it would otherwise show a prompt.
  if (!CryptProtectData(&input, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &output))
    return std::nullopt;
  std::string text = std::string(PROTECTED_PREFIX) + base64(output.pbData, output.cbData);
  LocalFree(output.pbData);
  return text;
}

// Undoes protect_secret() step by step. A missing prefix, malformed base64, an empty payload and a
// refusal by the system all give the same nullopt. The entropy must be the same bytes as at
// encryption, or decryption fails.
std::optional<std::string> unprotect_secret(std::string_view text, const std::filesystem::path&) {
  if (text.substr(0, PROTECTED_PREFIX.size()) != PROTECTED_PREFIX) return std::nullopt;
  auto blob = unbase64(text.substr(PROTECTED_PREFIX.size()));
  if (!blob || blob->empty()) return std::nullopt;
  DATA_BLOB input{static_cast<DWORD>(blob->size()), reinterpret_cast<BYTE*>(blob->data())};
  DATA_BLOB entropy{static_cast<DWORD>(PROTECT_ENTROPY.size()),
                    reinterpret_cast<BYTE*>(const_cast<char*>(PROTECT_ENTROPY.data()))};
  DATA_BLOB output{};
  if (!CryptUnprotectData(&input, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &output))
    return std::nullopt;
  std::string plain(reinterpret_cast<const char*>(output.pbData), output.cbData);
  // Wipes the system's buffer after the copy and before the release, so the plain text does not
  // linger in freed memory. The returned string is the caller's to look after.
  SecureZeroMemory(output.pbData, output.cbData);
  LocalFree(output.pbData);
  return plain;
}

// The per-user data folder already carries an owner-only access list.
void make_private(const std::filesystem::path&) {}

bool hide_file(const std::filesystem::path& file) {
  return change_attributes(file, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
}

bool clear_file_attributes(const std::filesystem::path& file) {
  if (GetFileAttributesW(long_path_form(file).c_str()) == INVALID_FILE_ATTRIBUTES) return true;
  return change_attributes(file, 0, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY);
}

// Explorer reads desktop.ini only in a folder marked read-only (or system).
bool mark_folder_customised(const std::filesystem::path& folder, const std::filesystem::path&) {
  return change_attributes(folder, FILE_ATTRIBUTE_READONLY);
}

void notify_folder_changed(const std::filesystem::path& folder) {
  const std::wstring path = folder.wstring();
  SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATHW, path.c_str(), nullptr);
  // Explorer caches folder icons; only this makes it read desktop.ini again.
  SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}

// The given candidates are tried first, in order, and then the PATH folders from left to right;
// the first regular file wins.
std::optional<std::filesystem::path> find_program(std::string_view name,
                                                  const std::vector<std::filesystem::path>& candidates) {
  for (const auto& candidate : candidates)
    if (is_program_file(candidate)) return candidate;
  const std::filesystem::path file_name(widen(name));
  if (file_name.empty()) return std::nullopt;
  std::vector<std::filesystem::path> names{file_name};
  // "tool" is looked up as "tool" and then "tool.exe" in each folder, while "tool.cmd" is looked
  // up only as it stands.
  if (!file_name.has_extension())
    names.push_back(std::filesystem::path(file_name).replace_extension(L".exe"));
  const auto path = environment_text(L"PATH");
  if (!path) return std::nullopt;
  size_t start = 0;
  // Using <= lets the last entry, which has no semicolon after it, go through. "C:\a;C:\b" has
  // length 9: the entries end at 4 and 9, then start is 10 and the loop stops.
  while (start <= path->size()) {
    size_t end = path->find(L';', start);
    if (end == std::wstring::npos) end = path->size();
    std::wstring dir = path->substr(start, end - start);
    start = end + 1;
    // Entries may be quoted to carry a semicolon.
    if (dir.size() >= 2 && dir.front() == L'"' && dir.back() == L'"') dir = dir.substr(1, dir.size() - 2);
    // An empty entry would turn the candidate into a relative path and search the current
    // directory.
    if (dir.empty()) continue;
    for (const auto& candidate_name : names) {
      auto candidate = std::filesystem::path(dir) / candidate_name;
      if (is_program_file(candidate)) return candidate;
    }
  }
  return std::nullopt;
}

// Builds possible locations without checking that they exist; the list has the form find_program()
// takes. The x86 folder comes first and so has priority.
std::vector<std::filesystem::path> program_files_candidates(const std::filesystem::path& relative) {
  std::vector<std::filesystem::path> roots;
  auto add_root = [&roots](std::filesystem::path root) {
    if (root.empty()) return;
    // Both lookups can name the same folder, for example on 32-bit Windows; comparing paths avoids
    // a doubled candidate.
    for (const auto& known : roots)
      if (known == root) return;
    roots.push_back(std::move(root));
  };
  if (auto x86 = environment_text(L"ProgramFiles(x86)"))
    add_root(*x86);
  else
    add_root(known_folder(FOLDERID_ProgramFilesX86));
  if (auto native = environment_text(L"ProgramFiles"))
    add_root(*native);
  else
    add_root(known_folder(FOLDERID_ProgramFiles));
  std::vector<std::filesystem::path> candidates;
  for (const auto& root : roots) candidates.push_back(root / relative);
  return candidates;
}

bool start_detached(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                    std::string* error) {
  const std::wstring application = program.wstring();
  std::wstring command_line = widen(windows_command_line(narrow(application), arguments));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // No handles inherited, no console, no shell: the arguments arrive as given.
  if (CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr, FALSE,
                     CREATE_NO_WINDOW | DETACHED_PROCESS | CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr,
                     &startup, &process)) {
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
  }
  const DWORD code = GetLastError();
  if (code == ELEVATION_REQUIRED) {
    // Its manifest asks for an administrator: only the shell can ask the user.
    std::string parameters;
    for (const auto& argument : arguments) {
      if (!parameters.empty()) parameters += ' ';
      parameters += quote_windows_argument(argument);
    }
    return shell_start(application, widen(parameters), error);
  }
  if (error) *error = system_error_text(code);
  return false;
}

// Checks that the file exists so the caller gets a clear message instead of a shell error. The
// signature is a separate step in verify_installer_signature().
bool start_installer(const std::filesystem::path& installer, std::string* error) {
  if (!is_program_file(installer)) {
    if (error) *error = "the installer file does not exist";
    return false;
  }
  return shell_start(installer.wstring(), L"", error);
}

// The address has to pass is_openable_url() first, because the shell's "open" would also start
// programs and documents.
bool open_url(const std::string& url) {
  if (!is_openable_url(url)) return false;
  const std::wstring address = widen(url);
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // ShellExecuteW returns a number dressed as a handle; values up to 32 are error codes.
  return result > 32;
}

bool open_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return false;
  // The shell gets an absolute path, so the result does not depend on how it would resolve a
  // relative one.
  const std::wstring path = std::filesystem::absolute(folder, ec).wstring();
  if (ec) return false;
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"explore", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  return result > 32;
}

void use_utf8_console() {
  SetConsoleOutputCP(CP_UTF8);
  SetConsoleCP(CP_UTF8);
}

void return_large_blocks_to_system() {}

namespace {

// Gives the full path under the system directory, so finding the tool does not depend on PATH. A
// size of MAX_PATH or more means the buffer was too small, and the bare name is used.
std::wstring wmic_path() {
  wchar_t system_dir[MAX_PATH];
  const UINT size = GetSystemDirectoryW(system_dir, MAX_PATH);
  if (size == 0 || size >= MAX_PATH) return L"wmic.exe";
  return std::wstring(system_dir, size) + L"\\wbem\\WMIC.exe";
}

// Reads a string value from the 64-bit registry view, so a 32-bit build sees the same keys as a
// 64-bit one. A missing value or one of another type gives nullopt.
std::optional<std::wstring> registry_text(HKEY root, const wchar_t* key, const wchar_t* value) {
  DWORD size = 0;
  const DWORD flags = RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY;
  if (RegGetValueW(root, key, value, flags, nullptr, nullptr, &size) != ERROR_SUCCESS || size == 0)
    return std::nullopt;
  // The size is in bytes and includes the terminator: "ab" takes 6 bytes, so 3 characters, and the
  // resize below cuts that to 2.
  std::wstring text(size / sizeof(wchar_t), L'\0');
  if (RegGetValueW(root, key, value, flags, nullptr, text.data(), &size) != ERROR_SUCCESS)
    return std::nullopt;
  text.resize(wcsnlen(text.c_str(), text.size()));
  return text;
}

// Prefers the environment variable and falls back to the registry, where the vendor is added after
// a comma if present. Empty when neither source answers.
std::string processor_description() {
  wchar_t buffer[512];
  const DWORD size = GetEnvironmentVariableW(L"PROCESSOR_IDENTIFIER", buffer, 512);
  if (size > 0 && size < 512) return narrow(std::wstring_view(buffer, size));
  const wchar_t* key = L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";
  auto identifier = registry_text(HKEY_LOCAL_MACHINE, key, L"Identifier");
  if (!identifier) return {};
  auto vendor = registry_text(HKEY_LOCAL_MACHINE, key, L"VendorIdentifier");
  return narrow(*identifier + (vendor ? L", " + *vendor : L""));
}

// The first call is expected to fail and report the size it needs. Returns 0 when the count cannot
// be determined.
int physical_core_count() {
  DWORD size = 0;
  GetLogicalProcessorInformationEx(RelationProcessorCore, nullptr, &size);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return 0;
  std::vector<char> buffer(size);
  auto* info = reinterpret_cast<SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX*>(buffer.data());
  if (!GetLogicalProcessorInformationEx(RelationProcessorCore, info, &size)) return 0;
  int cores = 0;
  // Entries vary in length, so the step comes from each entry's own Size, not from sizeof. A core
  // with two hardware threads is one entry: 8 cores with 16 threads count as 8.
  for (DWORD offset = 0; offset < size;) {
    auto* entry = reinterpret_cast<SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX*>(buffer.data() + offset);
    if (entry->Relationship == RelationProcessorCore) ++cores;
    offset += entry->Size;
  }
  return cores;
}

// The adapter address the system puts into time-based UUIDs.
std::uint64_t adapter_address() {
  UUID uuid{};
  // RPC_S_UUID_LOCAL_ONLY: no adapter, the node is not an address.
  if (UuidCreateSequential(&uuid) != RPC_S_OK) return 0;
  std::uint64_t value = 0;
  // The last six bytes of Data4 hold the node, the first two the clock sequence. They are joined
  // with the first byte highest: 00 1A 2B 3C 4D 5E becomes 0x001A2B3C4D5E.
  for (int i = 2; i < 8; ++i) value = (value << 8) | uuid.Data4[i];
  return value;
}

// Asks ntdll directly because the documented version calls can report an older Windows to a
// program whose manifest does not name the current one. ntdll is loaded in every process, so the
// handle needs no release.
std::string system_name() {
  using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  auto get_version = ntdll ? reinterpret_cast<RtlGetVersionFunction>(
                                 reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
                           : nullptr;
  if (!get_version || get_version(&version) != 0) return "Windows";
  std::string release;
  // Windows 11 still reports major version 10, and only the build tells them apart: 22631 gives
  // "Windows11", 19045 gives "Windows10". Versions not listed get their number, such as
  // "Windows6.0".
  if (version.dwMajorVersion == 10)
    release = version.dwBuildNumber >= 22000 ? "11" : "10";
  else if (version.dwMajorVersion == 6 && version.dwMinorVersion == 3)
    release = "8.1";
  else if (version.dwMajorVersion == 6 && version.dwMinorVersion == 2)
    release = "8";
  else if (version.dwMajorVersion == 6 && version.dwMinorVersion == 1)
    release = "7";
  else
    release = std::to_string(version.dwMajorVersion) + "." + std::to_string(version.dwMinorVersion);
  return "Windows" + release;
}

// Works only between the verify and close calls of WinVerifyTrust, since the pointers belong to
// that state and are not freed here. Returns an empty name if any link is missing.
std::string signer_name(HANDLE state_data) {
  CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(state_data);
  if (!provider) return {};
  CRYPT_PROVIDER_SGNR* signer = WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0);
  if (!signer || signer->csCertChain == 0 || !signer->pasCertChain || !signer->pasCertChain[0].pCert)
    return {};
  // Entry 0 of the chain is the signer's own certificate; the issuers follow it.
  PCCERT_CONTEXT certificate = signer->pasCertChain[0].pCert;
  const DWORD size = CertGetNameStringW(certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, nullptr, 0);
  // The size includes the terminator, so 1 means the certificate has no such name.
  if (size <= 1) return {};
  std::wstring name(size, L'\0');
  CertGetNameStringW(certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name.data(), size);
  name.resize(size - 1);
  return narrow(name);
}

}  // namespace

// Collects each source on its own: one that fails leaves its field empty, zero or at its default
// and does not stop the others. The two tool runs happen one after the other, each with a time-out
// of 5000 ms, so this can block for several seconds.
MachineIdentitySources machine_identity_sources() {
  MachineIdentitySources sources;
  sources.processor_id = processor_description();
  sources.physical_cores = physical_core_count();

  const std::wstring wmic = wmic_path();
  const auto board = run_hidden(wmic, L"baseboard get manufacturer,product /format:csv", 5000);
  // Both tests are needed, as output from a killed or failed run may be cut off or hold only an
  // error message.
  if (board.finished && board.exit_code == 0) {
    if (auto found = wmic_csv_board(command_output_text(board.output))) {
      sources.board_found = true;
      sources.board_manufacturer = found->first;
      sources.board_product = found->second;
    }
  }

  const auto firmware = run_hidden(wmic, L"bios get serialnumber /format:list", 5000);
  if (firmware.finished && firmware.exit_code == 0)
    sources.firmware_serial = wmic_list_value(command_output_text(firmware.output), "SerialNumber");

  if (auto guid = registry_text(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Cryptography", L"MachineGuid"))
    sources.installation_guid = narrow(*guid);
  sources.hardware_address = adapter_address();
  sources.system_name = system_name();
  return sources;
}

SignatureCheck verify_installer_signature(const std::filesystem::path& file,
                                          std::string_view expected_signer) {
  // Must come before the comparison below: signer_name() returns an empty string when it finds no
  // name, and that would equal an empty expected signer.
  if (expected_signer.empty())
    return {false, "no update signer is configured for this installation, so no installer can be trusted"};
  const std::wstring path = file.wstring();
  WINTRUST_FILE_INFO file_info{};
  file_info.cbStruct = sizeof file_info;
  file_info.pcwszFilePath = path.c_str();
  WINTRUST_DATA data{};
  data.cbStruct = sizeof data;
  data.dwUIChoice = WTD_UI_NONE;
  // Checks the whole chain for revocation, leaving out the root through the provider flag below.
  // If the revocation state cannot be obtained, verification reports an error and the installer is
  // not trusted.
  data.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &file_info;
  // Keeps the verification state open, which signer_name() needs; the close call at the end
  // releases it.
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  data.dwProvFlags = WTD_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  // INVALID_HANDLE_VALUE as the window tells the call that no user is there to interact with.
  const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);

  SignatureCheck check;
  if (status == ERROR_SUCCESS) {
    const std::string signer = signer_name(data.hWVTStateData);
    // A valid signature alone is not enough; the name must match exactly, including case.
    if (signer == expected_signer) {
      check.trusted = true;
    } else {
      check.reason =
          "the installer is signed by \"" + signer + "\", not by \"" + std::string(expected_signer) + "\"";
    }
  } else if (status == TRUST_E_NOSIGNATURE) {
    check.reason = "the installer carries no signature";
  } else if (status == TRUST_E_BAD_DIGEST) {
    check.reason = "the installer was changed after it was signed";
  } else if (status == CERT_E_REVOKED) {
    check.reason = "the signing certificate has been revoked";
  } else {
    char code[16];
    // "0x" and eight digits need 11 characters with the terminator, so 16 is enough.
    snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(status));
    check.reason = std::string("the installer's signature does not verify (") + code + ")";
  }
  // Releases the state of the first call. The branches above only fill in check and do not return,
  // so this runs whatever the verdict was.
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  return check;
}

}  // namespace vidorel::platform
