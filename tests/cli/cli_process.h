#pragma once

// Real vidorel-cli processes for the tests that need a whole program: its
// own environment, its output in files, its exit code.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "standin_fixture.h"

extern char** environ;

namespace vidorel::test_support {

// This process's environment with the given variables set over it.
inline std::vector<std::string> environment_with(const std::map<std::string, std::string>& overrides) {
  std::vector<std::string> out;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    if (!overrides.contains(text.substr(0, text.find('=')))) out.push_back(text);
  }
  for (const auto& [name, value] : overrides) out.push_back(name + "=" + value);
  return out;
}

// A CLI's environment: its own app data folder, every TMDB address at the stand-in.
inline std::vector<std::string> cli_environment(const std::filesystem::path& appdata,
                                                const std::string& base) {
  return environment_with({{"APPDATA", appdata.string()},
                           {"VIDOREL_TMDB_API_BASE", base},
                           {"VIDOREL_TMDB_IMAGE_BASE", base},
                           {"VIDOREL_TRANSLATE_BASE", base},
                           {"VIDOREL_TMDB_API_KEY", TEST_TMDB_API_KEY}});
}

inline std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (auto& text : texts) out.push_back(text.data());
  out.push_back(nullptr);
  return out;
}

// Starts the program with standard input empty, standard output into a file
// and standard error onto the descriptor; -1 when it could not start.
// posix_spawn, since the in-process stand-in's threads make anything but exec
// unsafe in a forked child.
inline pid_t spawn(const std::filesystem::path& program, std::vector<std::string> args,
                   std::vector<std::string> environment, const std::filesystem::path& out_file, int err_fd) {
  args.insert(args.begin(), program.filename().string());
  auto argv = pointers_to(args);
  auto envp = pointers_to(environment);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, err_fd, 2);
  pid_t child = -1;
  const int failed = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return failed ? -1 : child;
}

// The same with standard error into a file.
inline pid_t spawn(const std::filesystem::path& program, std::vector<std::string> args,
                   std::vector<std::string> environment, const std::filesystem::path& out_file,
                   const std::filesystem::path& err_file) {
  const int err = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (err < 0) return -1;
  const pid_t child = spawn(program, std::move(args), std::move(environment), out_file, err);
  ::close(err);
  return child;
}

// The exit code, or 128 + the signal that ended it.
inline int exit_code_of(pid_t child) {
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace vidorel::test_support
