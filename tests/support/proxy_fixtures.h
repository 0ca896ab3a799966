#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/json_io.h"
#include "common/proxy_config.h"
#include "temp_dir.h"

namespace vidorel::test_support {

// A real proxy server in its own process on a free loopback port, stopped
// with SIGTERM when the object goes.
class ProxyProcess {
 public:
  ~ProxyProcess();
  ProxyProcess(const ProxyProcess&) = delete;
  ProxyProcess& operator=(const ProxyProcess&) = delete;

  // Each gives nothing and a reason in skip_reason when the program is not
  // installed (the test then skips), and throws when it is installed but will
  // not start.
  // tinyproxy, HTTP with basic authentication.
  static std::unique_ptr<ProxyProcess> tinyproxy(const std::string& user, const std::string& password,
                                                 std::string& skip_reason);
  // microsocks, SOCKS5 with user name and password; with outgoing_address
  // (e.g. "127.0.0.2") its connections onward come from that address.
  static std::unique_ptr<ProxyProcess> microsocks(const std::string& user, const std::string& password,
                                                  std::string& skip_reason,
                                                  const std::string& outgoing_address = "");
  // danted, SOCKS4 (and SOCKS5) without authentication.
  static std::unique_ptr<ProxyProcess> dante(std::string& skip_reason);

  int port() const { return port_; }
  // What the server wrote to its log so far ("" for one that keeps none).
  std::string log_text() const;
  // The proxy as the settings would give it, of the given type.
  ProxyConfig config(const std::string& type, const std::string& user = "",
                     const std::string& password = "") const;
  // The user settings that turn this proxy on, for save_user_settings.
  Json user_settings(const std::string& type, const std::string& user, const std::string& password) const;

 private:
  ProxyProcess() = default;
  bool launch(const std::vector<std::string>& argv, int port);

  TempDir dir_;
  int pid_ = -1;
  int port_ = 0;
  std::string user_;
  std::string password_;
};

// The program's full path when it is on PATH (or in /usr/sbin), else "".
std::string find_program(const std::string& name);

}  // namespace vidorel::test_support
