/*
 * Runs the Windows platform functions against the real system: data protection, file attributes,
 * process creation, the registry, environment variables and program search. Tests that touch files
 * work in a TemporaryFolder, and those that depend on the environment change it through
 * ScopedVariable, so both are put back when the test ends. The command-line tests start a small
 * helper that writes its arguments back, which compares the quoting with what a child process
 * receives. Persian names and paths run through the tests to catch conversions by way of a narrow
 * code page.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/launch_rules.h"
#include "platform/platform.h"

namespace vidorel::platform {
namespace {

namespace fs = std::filesystem;

// Copies by iterators because u8string gives a string of char8_t from C++20 on, which does not
// convert to std::string.
std::string utf8(const fs::path& path) {
  const auto text = path.u8string();
  return std::string(text.begin(), text.end());
}

// A fresh folder under the system's temporary folder, removed afterwards
// together with any attributes that would stop the removal.
class TemporaryFolder {
 public:
  // The process id keeps test processes that run side by side apart, and the counter keeps folders
  // within one process apart.
  TemporaryFolder() {
    static int counter = 0;
    path_ = fs::temp_directory_path() / (L"vidorel-platform-" + std::to_wstring(GetCurrentProcessId()) +
                                         L"-" + std::to_wstring(++counter));
    fs::create_directories(path_);
  }
  // Read-only, hidden and system attributes are reset first, as a read-only file or folder can
  // refuse deletion. remove_all gets an error code so that a failure here does not throw out of
  // the destructor.
  ~TemporaryFolder() {
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(path_, ec))
      SetFileAttributesW(entry.path().c_str(),
                         entry.is_directory() ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL);
    SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_DIRECTORY);
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Creates missing parent folders. Binary mode keeps line ends as given, and the stream is a
// temporary, so the file is closed when the statement ends.
void write_file(const fs::path& file, const std::string& content = "x") {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
}

// Sets an environment variable for one test and puts the old value back.
class ScopedVariable {
 public:
  // 32768 characters hold the longest value Windows allows with its NUL. A size of 0 leaves old_
  // empty, and the destructor then removes the variable. Passing no value removes it for the test.
  ScopedVariable(const wchar_t* name, const std::optional<std::wstring>& value) : name_(name) {
    wchar_t buffer[32768];
    const DWORD size = GetEnvironmentVariableW(name, buffer, 32768);
    if (size > 0 && size < 32768) old_ = std::wstring(buffer, size);
    SetEnvironmentVariableW(name, value ? value->c_str() : nullptr);
  }
  ~ScopedVariable() { SetEnvironmentVariableW(name_.c_str(), old_ ? old_->c_str() : nullptr); }

 private:
  std::wstring name_;
  std::optional<std::wstring> old_;
};

// For a path that cannot be read this is INVALID_FILE_ATTRIBUTES, which has every bit set, so a
// bit test alone would pass. The tests therefore first assert that the operation on the path
// succeeded.
DWORD attributes_of(const fs::path& path) { return GetFileAttributesW(path.c_str()); }

// Wine's ntdll exports this function and the one in Windows does not. ntdll is loaded in every
// process, so nothing needs to be loaded or freed.
bool under_wine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// The protected form is the tag "enc1:" followed by Base64. The secrets cover Persian text, a long
// value and a single letter, and each must come back byte for byte.
TEST(ProtectSecret, RoundTripsThroughDataProtection) {
  const std::vector<std::string> secrets = {"a1b2c3d4e5f6", "کلید API با فاصله", std::string(1000, 'k'), "x"};
  for (const auto& secret : secrets) {
    const auto protected_text = protect_secret(secret, {});
    ASSERT_TRUE(protected_text) << secret;
    EXPECT_EQ(protected_text->rfind("enc1:", 0), 0u);
    // A one-letter secret may turn up in any Base64 text by chance.
    if (secret.size() > 4) {
      EXPECT_EQ(protected_text->find(secret), std::string::npos);
    }
    // The search starts at index 5, just after the tag, whose colon is not a Base64 character.
    EXPECT_EQ(protected_text->find_first_not_of(
                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=", 5),
              std::string::npos);
    EXPECT_EQ(unprotect_secret(*protected_text, {}), secret);
  }
}

TEST(ProtectSecret, RefusesTextThatIsNotProtected) {
  // Covers no text, plain text without the tag, the tag alone, characters outside Base64, wrong
  // padding and an unknown tag. Each must give no value instead of the input or a partial result.
  for (const std::string text : {"", "a1b2c3", "enc1:", "enc1:not base64!", "enc1:QUJD=", "enc2:QUJD"})
    EXPECT_FALSE(unprotect_secret(text, {})) << text;
}

TEST(FileAttributes, HideAddsHiddenAndSystemAndKeepsTheRest) {
  TemporaryFolder temporary;
  const auto file = temporary.path() / L"پوستر فیلم‌ها.jpg";
  write_file(file);
  // Read-only is set beforehand so that a hide_file which overwrote the attributes instead of
  // adding to them would show up below.
  ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(hide_file(file));
  const DWORD attributes = attributes_of(file);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_SYSTEM);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_READONLY);
  // A second call leaves the file as it is.
  EXPECT_TRUE(hide_file(file));
  EXPECT_EQ(attributes_of(file), attributes);
  EXPECT_FALSE(hide_file(temporary.path() / L"نیست.jpg"));
}

// A title folder in a deep save path, with names of up to 255 bytes, lies
// past the 260 characters of MAX_PATH.
TEST(FileAttributes, PathsPastMaxPathAreReached) {
  TemporaryFolder temporary;
  const std::wstring extended = L"\\\\?\\" + temporary.path().lexically_normal().make_preferred().wstring();
  std::wstring folder = extended;
  fs::path plain = temporary.path();
  std::vector<std::wstring> made;
  for (int level = 0; level < 3; ++level) {
    // Three names of 120 letters with their separators add 363 characters, past the limit whatever
    // the temporary folder is. Adding level gives each folder a different letter.
    const std::wstring name(120, static_cast<wchar_t>(L'ف' + level));
    folder += L"\\" + name;
    plain /= name;
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr)) << GetLastError();
    made.push_back(folder);
  }
  const std::wstring file = folder + L"\\desktop.ini";
  const HANDLE handle =
      CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE) << GetLastError();
  // The file was opened without sharing, so it has to be closed before other calls can open it.
  CloseHandle(handle);
  // Guards the test itself: with a shorter path the calls below would prove nothing about the
  // limit.
  ASSERT_GT(plain.wstring().size(), static_cast<size_t>(MAX_PATH));

  EXPECT_TRUE(hide_file(plain / L"desktop.ini"));
  const DWORD hidden = GetFileAttributesW(file.c_str());
  EXPECT_TRUE(hidden & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_TRUE(hidden & FILE_ATTRIBUTE_SYSTEM);
  EXPECT_TRUE(clear_file_attributes(plain / L"." / L"desktop.ini"));
  EXPECT_FALSE(GetFileAttributesW(file.c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  EXPECT_TRUE(mark_folder_customised(plain, plain / L"desktop.ini"));

  // Takes off the read-only attribute that mark_folder_customised may have left, which would stop
  // RemoveDirectoryW.
  SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_TRUE(DeleteFileW(file.c_str())) << GetLastError();
  // Innermost first, since RemoveDirectoryW takes only empty folders. The tree is removed through
  // the extended paths that made it, which leaves a short, ordinary folder for TemporaryFolder.
  for (auto it = made.rbegin(); it != made.rend(); ++it)
    EXPECT_TRUE(RemoveDirectoryW(it->c_str())) << GetLastError();
}

// Explorer reads desktop.ini for folders marked read-only or system, so the mark is what makes a
// custom icon appear.
TEST(FileAttributes, CustomisedFolderIsReadOnlyAndStillAFolder) {
  TemporaryFolder temporary;
  const auto folder = temporary.path() / L"فیلم (۲۰۲۴)";
  fs::create_directories(folder);
  write_file(folder / L"desktop.ini", "[.ShellClassInfo]\r\nIconResource=icon.ico,0\r\n");
  // icon.ico is never written, so the call must succeed without it; the repeat shows that marking
  // twice does no harm.
  ASSERT_TRUE(mark_folder_customised(folder, folder / L"icon.ico"));
  EXPECT_TRUE(mark_folder_customised(folder, folder / L"icon.ico"));
  notify_folder_changed(folder);
  EXPECT_FALSE(mark_folder_customised(temporary.path() / L"نیست", {}));
  const DWORD attributes = attributes_of(folder);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
  // Wine accepts the attribute on a folder but does not keep it.
  if (under_wine()) GTEST_SKIP() << "Wine does not store the read-only attribute of a folder";
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_READONLY);
}

// While started is false the exit code and output keep their defaults and say nothing about the
// program.
struct ChildRun {
  bool started = false;
  DWORD exit_code = 0;
  std::string output;
};

// Starts a program through the same command-line builder start_detached
// uses, but waits for it and reads what it wrote.
ChildRun run_through_command_line(const fs::path& program, const std::vector<std::string>& arguments) {
  ChildRun run;
  // Makes both pipe ends inheritable, since the child needs the writing one as its standard
  // output.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return run;
  // Takes the reading end out of inheritance again, so the child holds only the end it writes to.
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = write_end;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  const std::string line = windows_command_line(utf8(program), arguments);
  // Asks for the length first. The size of line is passed explicitly, so no NUL is counted;
  // wstring keeps its own terminator behind the data.
  const int size = MultiByteToWideChar(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), wide.data(), size);
  // CreateProcessW may write into the command line, hence the writable buffer of wide. Inheritance
  // must be on for the pipe handle to reach the child.
  run.started = CreateProcessW(program.c_str(), wide.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                               nullptr, nullptr, &startup, &process) != 0;
  // Must come before reading: while the parent still holds a writing end, ReadFile would not
  // report the end of the output and the loop would hang.
  CloseHandle(write_end);
  if (run.started) {
    char buffer[4096];
    DWORD got = 0;
    // Reads until the child closes its end, and only then waits. The other way round, a child that
    // fills the pipe would block in its write while the parent waits for its exit.
    while (ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0)
      run.output.append(buffer, got);
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &run.exit_code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(read_end);
  return run;
}

// Treats NUL as a terminator and not a separator, so empty arguments survive: a, NUL, NUL, b, NUL
// gives "a", "" and "b". Text after the last NUL would be dropped.
std::vector<std::string> split_on_nul(const std::string& output) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t end; (end = output.find('\0', start)) != std::string::npos; start = end + 1)
    parts.push_back(output.substr(start, end - start));
  return parts;
}

// The build supplies the helper's file name, which is looked up next to the test program so that
// the working directory does not matter.
fs::path argv_echo() { return executable_dir() / VIDOREL_ARGV_ECHO; }

TEST(CommandLine, EveryArgumentArrivesIntactInTheChild) {
  ASSERT_TRUE(fs::exists(argv_echo())) << utf8(argv_echo());
  const std::vector<std::string> arguments = {"plain",
                                              "",
                                              "two words",
                                              "tab\there",
                                              "say \"hi\"",
                                              "\"",
                                              "C:\\folder\\",
                                              "C:\\my folder\\",
                                              "a\\\\\"b",
                                              "\\\\server\\share",
                                              "\\\\ \\",
                                              "فیلم‌ها",
                                              "پوشه من\\",
                                              "/p",
                                              "",
                                              "end"};
  // One at a time, so a fault names its argument, then all together.
  for (const auto& argument : arguments) {
    const auto run = run_through_command_line(argv_echo(), {argument});
    ASSERT_TRUE(run.started);
    // The helper returns the number of its arguments, so 1 shows that the argument was neither
    // split in two nor lost.
    EXPECT_EQ(run.exit_code, 1u) << argument;
    EXPECT_EQ(split_on_nul(run.output), std::vector<std::string>{argument}) << argument;
  }
  // Together they also test the borders: an empty argument in the middle must not shift the ones
  // after it.
  const auto run = run_through_command_line(argv_echo(), arguments);
  ASSERT_TRUE(run.started);
  EXPECT_EQ(split_on_nul(run.output), arguments);
}

// Puts blanks and Persian letters into the program's own path, which is passed to CreateProcessW
// both by itself and as the start of the command line.
TEST(CommandLine, ProgramInAFolderWithBlanksAndPersianStarts) {
  TemporaryFolder temporary;
  const auto copy = temporary.path() / L"برنامه‌ها با فاصله" / L"echo copy.exe";
  fs::create_directories(copy.parent_path());
  fs::copy_file(argv_echo(), copy);
  const auto run = run_through_command_line(copy, {"/d", "https://example.com/a b"});
  ASSERT_TRUE(run.started);
  EXPECT_EQ(split_on_nul(run.output), (std::vector<std::string>{"/d", "https://example.com/a b"}));
}

TEST(StartDetached, StartsAProgramAndReportsOneThatIsMissing) {
  std::string error;
  EXPECT_TRUE(start_detached(argv_echo(), {"two words", "فیلم"}, &error)) << error;
  TemporaryFolder temporary;
  // Cleared before each failing call, so that the text found afterwards comes from that call.
  error.clear();
  EXPECT_FALSE(start_detached(temporary.path() / L"نیست.exe", {}, &error));
  EXPECT_FALSE(error.empty());
  error.clear();
  EXPECT_FALSE(start_installer(temporary.path() / L"نصب.exe", &error));
  EXPECT_FALSE(error.empty());
}

TEST(MachineIdentity, ReadsTheInstallationGuidFromTheRegistry) {
  const auto sources = machine_identity_sources();
  const auto& guid = sources.installation_guid;
  // A GUID in text form has groups of 8, 4, 4, 4 and 12 digits, so with its four dashes it is 36
  // long and the dashes stand at 8, 13, 18 and 23.
  ASSERT_EQ(guid.size(), 36u) << guid;
  for (size_t i = 0; i < guid.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23)
      EXPECT_EQ(guid[i], '-') << guid;
    else
      EXPECT_TRUE(isxdigit(static_cast<unsigned char>(guid[i]))) << guid;
  }
  EXPECT_EQ(sources.system_name.rfind("Windows", 0), 0u) << sources.system_name;
  EXPECT_GT(sources.physical_cores, 0);
}

TEST(UserDataRoot, FollowsAppDataUnderAPersianUserFolder) {
  TemporaryFolder temporary;
  const auto roaming = temporary.path() / L"کاربر علی" / L"AppData" / L"Roaming";
  fs::create_directories(roaming);
  {
    // Limited to this block, so the variable is back to its old value before the next part removes
    // it.
    ScopedVariable appdata(L"APPDATA", roaming.wstring());
    EXPECT_EQ(user_data_root(), roaming);
    const auto settings = user_data_root() / L"Vidorel" / L"settings.json";
    write_file(settings, "{}");
    EXPECT_TRUE(fs::exists(roaming / L"Vidorel" / L"settings.json"));
  }
  // Without APPDATA the function must still find a folder some other way instead of giving an
  // empty path.
  ScopedVariable no_appdata(L"APPDATA", std::nullopt);
  EXPECT_FALSE(user_data_root().empty());
}

// Files appear in reverse order of preference: on the PATH, then under the native program folder,
// then under the x86 one. Each new file must win over those already there, which pins the order of
// the search.
TEST(FindProgram, FindsIdmUnderTheProgramFoldersThenOnThePath) {
  TemporaryFolder temporary;
  const auto x86 = temporary.path() / L"Program Files (x86)";
  const auto native = temporary.path() / L"برنامه‌ها";
  const auto on_path = temporary.path() / L"ابزار";
  fs::create_directories(x86);
  fs::create_directories(native);
  fs::create_directories(on_path);
  ScopedVariable x86_root(L"ProgramFiles(x86)", x86.wstring());
  ScopedVariable native_root(L"ProgramFiles", native.wstring());
  // The folder that matters stands in quotes, as PATH entries may, and follows one that is not
  // expected to exist; the search has to strip the quotes and pass over the other.
  ScopedVariable path(L"PATH",
                      L"C:\\nowhere;\"" + on_path.wstring() + L"\";" + fs::path(L"C:\\windows").wstring());
  const fs::path relative = fs::path(L"Internet Download Manager") / L"IDMan.exe";

  const auto candidates = program_files_candidates(relative);
  ASSERT_EQ(candidates, (std::vector<fs::path>{x86 / relative, native / relative}));
  EXPECT_FALSE(find_program("IDMan.exe", candidates));

  write_file(on_path / L"IDMan.exe");
  EXPECT_EQ(find_program("IDMan.exe", candidates), on_path / L"IDMan.exe");
  // Without an extension the name must still find the .exe, and an empty candidate list leaves
  // just the PATH.
  EXPECT_EQ(find_program("IDMan", {}), on_path / L"IDMan.exe");

  write_file(native / relative);
  EXPECT_EQ(find_program("IDMan.exe", candidates), native / relative);
  write_file(x86 / relative);
  EXPECT_EQ(find_program("IDMan.exe", candidates), x86 / relative);
}

TEST(OpenUrl, RefusesEverythingButWebAddressesWithoutStartingAnything) {
  // Covers a local program, a script, a plain path, a settings address and a host with a blank.
  // Handed to the shell, several of these would open or run something outside the browser.
  for (const std::string url : {"file:///C:/Windows/System32/calc.exe", "javascript:alert(1)", "C:\\Windows",
                                "ms-settings:privacy", "http://exa mple.com"})
    EXPECT_FALSE(open_url(url)) << url;
}

TEST(OpenFolder, RefusesAMissingFolderAndAFile) {
  TemporaryFolder temporary;
  EXPECT_FALSE(open_folder(temporary.path() / L"نیست"));
  // A batch file, because opening it through the shell would run it; open_folder has to check that
  // the path is a folder first.
  write_file(temporary.path() / L"run.bat", "@echo off\r\n");
  EXPECT_FALSE(open_folder(temporary.path() / L"run.bat"));
}

}  // namespace
}  // namespace vidorel::platform
