/*
 * Starts real proxy programs for tests and stops them again. Each factory finds its program, picks
 * a free port, passes the settings as a file or as arguments and calls launch, which forks,
 * executes the program and waits until the port accepts a connection. A failed start is tried
 * again with a newly chosen port, up to five attempts in all. Afterwards config and user_settings
 * describe the running proxy from port_, and the destructor ends the process.
 */
#include "proxy_fixtures.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace vidorel::test_support {
namespace {

// Binding to port 0 makes the kernel choose a free port, which getsockname then reads back. The
// socket is closed before the proxy starts, so another process can take the port in between; the
// factories' retries are there for that. Gives 0 when the bind fails.
int free_loopback_port() {
  const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  int port = 0;
  if (::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    socklen_t length = sizeof address;
    if (::getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      port = ntohs(address.sin_port);
  }
  ::close(sock);
  return port;
}

bool accepts_connections(int port) {
  const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool ok = ::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(sock);
  return ok;
}

void write_file(const std::filesystem::path& file, const std::string& text) { write_text(file, text); }

}  // namespace

std::string find_program(const std::string& name) {
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  // Daemons are often installed in sbin folders that an ordinary user's PATH leaves out.
  path += ":/usr/sbin:/usr/local/sbin:/sbin";
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (dir.empty()) continue;
    const auto candidate = std::filesystem::path(dir) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

ProxyProcess::~ProxyProcess() {
  // A pid of -1 means there is no process to stop, and kill(-1) would signal every process the
  // user may reach.
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    // Gives the proxy about two seconds (200 times 10 ms) to end by itself. The waitpid that sees
    // it end also reaps it, so no zombie stays behind.
    for (int i = 0; i < 200; ++i) {
      if (::waitpid(pid_, &status, WNOHANG) == pid_) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
  }
}

bool ProxyProcess::launch(const std::vector<std::string>& argv, int port) {
  // Everything the child needs is made before fork: only plain system calls after it.
  const auto log = (dir_.path() / "stderr.txt").string();
  // execv needs a null-terminated array of pointers; these point into the strings of argv, which
  // must stay unchanged until then.
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  // The child gets its own process group, so Ctrl-C in the terminal does not reach it directly. If
  // execv fails, _exit leaves without running exit handlers or flushing buffers copied from the
  // parent.
  if (pid == 0) {
    ::setpgid(0, 0);
    const int null_fd = ::open("/dev/null", O_RDWR);
    ::dup2(null_fd, 0);
    ::dup2(null_fd, 1);
    // Kept in a file because the factories quote it when they give up. Each attempt truncates it,
    // so the last attempt's output remains.
    const int err_fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(err_fd >= 0 ? err_fd : null_fd, 2);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  pid_ = pid;
  port_ = port;
  // Waits about 2.5 seconds (500 times 5 ms). The exit check comes before the connection test,
  // because when the port was taken, the other program could answer and look like the proxy.
  for (int i = 0; i < 500; ++i) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      // waitpid has reaped the child, so its number may be reused and the destructor must not
      // signal it.
      pid_ = -1;
      return false;  // exited: the port was taken, or a bad configuration
    }
    if (accepts_connections(port)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

ProxyConfig ProxyProcess::config(const std::string& type, const std::string& user,
                                 const std::string& password) const {
  return ProxyConfig{type, "127.0.0.1", std::to_string(port_), user, password};
}

std::string ProxyProcess::log_text() const {
  // Only the tinyproxy configuration names this file; for the other proxies it is absent and the
  // text is empty.
  const auto log = dir_ / "tinyproxy.log";
  return std::filesystem::exists(log) ? read_text(log) : std::string();
}

Json ProxyProcess::user_settings(const std::string& type, const std::string& user,
                                 const std::string& password) const {
  return Json{{"enable_proxy", true},      {"proxy_type", type},
              {"proxy_host", "127.0.0.1"}, {"proxy_port", std::to_string(port_)},
              {"proxy_username", user},    {"proxy_password", password}};
}

std::unique_ptr<ProxyProcess> ProxyProcess::tinyproxy(const std::string& user, const std::string& password,
                                                      std::string& skip_reason) {
  const auto program = find_program("tinyproxy");
  if (program.empty()) {
    skip_reason = "tinyproxy is not installed (scripts/setup installs it)";
    return nullptr;
  }
  std::unique_ptr<ProxyProcess> proxy(new ProxyProcess());
  for (int attempt = 0; attempt < 5; ++attempt) {
    const int port = free_loopback_port();
    const auto config = proxy->dir_ / "tinyproxy.conf";
    write_file(config, "Port " + std::to_string(port) + "\nListen 127.0.0.1\nAllow 127.0.0.1\nTimeout 30\n" +
                           "BasicAuth " + user + " " + password + "\nLogFile \"" +
                           (proxy->dir_ / "tinyproxy.log").string() + "\"\nPidFile \"" +
                           (proxy->dir_ / "tinyproxy.pid").string() +
                           "\"\nDisableViaHeader Yes\nLogLevel Connect\n");
    // With -d tinyproxy stays in the foreground. As a daemon its first process would exit, and
    // launch would take that for a failed start.
    if (proxy->launch({program, "-d", "-c", config.string()}, port)) return proxy;
  }
  throw std::runtime_error("tinyproxy did not start: " + read_text(proxy->dir_ / "stderr.txt"));
}

std::unique_ptr<ProxyProcess> ProxyProcess::microsocks(const std::string& user, const std::string& password,
                                                       std::string& skip_reason,
                                                       const std::string& outgoing_address) {
  const auto program = find_program("microsocks");
  if (program.empty()) {
    skip_reason = "microsocks is not installed (scripts/setup installs it)";
    return nullptr;
  }
  std::unique_ptr<ProxyProcess> proxy(new ProxyProcess());
  for (int attempt = 0; attempt < 5; ++attempt) {
    const int port = free_loopback_port();
    std::vector<std::string> argv = {program, "-i", "127.0.0.1", "-p",    std::to_string(port),
                                     "-u",    user, "-P",        password};
    if (!outgoing_address.empty()) argv.insert(argv.end(), {"-b", outgoing_address});
    if (proxy->launch(argv, port)) return proxy;
  }
  throw std::runtime_error("microsocks did not start: " + read_text(proxy->dir_ / "stderr.txt"));
}

std::unique_ptr<ProxyProcess> ProxyProcess::dante(std::string& skip_reason) {
  const auto program = find_program("danted");
  if (program.empty()) {
    skip_reason = "danted (dante-server) is not installed (scripts/setup installs it)";
    return nullptr;
  }
  std::unique_ptr<ProxyProcess> proxy(new ProxyProcess());
  for (int attempt = 0; attempt < 5; ++attempt) {
    const int port = free_loopback_port();
    const auto config = proxy->dir_ / "danted.conf";
    std::string text = "logoutput: stderr\ninternal: 127.0.0.1 port = " + std::to_string(port) +
                       "\nexternal: 127.0.0.1\nclientmethod: none\nsocksmethod: none\n";
    // Only root can switch to other users, so these lines are left out for everyone else.
    if (::geteuid() == 0) text += "user.privileged: root\nuser.unprivileged: nobody\n";
    // Dante refuses what no rule passes, and it checks twice: the client rule admits the
    // connection, the socks rule the request made over it.
    text +=
        "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\nsocks pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n";
    write_file(config, text);
    if (proxy->launch({program, "-f", config.string(), "-p", (proxy->dir_ / "danted.pid").string()}, port))
      return proxy;
  }
  throw std::runtime_error("danted did not start: " + read_text(proxy->dir_ / "stderr.txt"));
}

}  // namespace vidorel::test_support
