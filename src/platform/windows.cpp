#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <rpc.h>
#include <softpub.h>
#include <wincrypt.h>
#include <windows.h>
#include <wintrust.h>

#include <chrono>
#include <cstdio>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "platform.h"
// Header-only, so no link on the common library that sits above this one.
#include "../common/text.h"

namespace vidorel::platform {
namespace {

std::wstring widen(std::string_view text) {
  if (text.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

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
  const bool utf16 = (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                      static_cast<unsigned char>(bytes[1]) == 0xFE) ||
                     (bytes.size() >= 2 && bytes[1] == '\0');
  if (utf16) {
    size_t start = (static_cast<unsigned char>(bytes[0]) == 0xFF) ? 2 : 0;
    std::wstring wide((bytes.size() - start) / 2, L'\0');
    for (size_t i = 0; i < wide.size(); ++i)
      wide[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[start + 2 * i]) |
                                     (static_cast<unsigned char>(bytes[start + 2 * i + 1]) << 8));
    return narrow(wide);
  }
  const int size = MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), size);
  return narrow(wide);
}

// Lines of command output; the "\r\r\n" endings it writes count as one break.
std::vector<std::string> output_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

struct CommandResult {
  bool finished = false;  // ran and exited within the time-out
  DWORD exit_code = 1;
  std::string output;
};

// Runs a program without a window, reading its standard output; killed after
// the time-out.
CommandResult run_hidden(const std::wstring& program, const std::wstring& arguments, DWORD timeout_ms) {
  CommandResult result;
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return result;
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  startup.hStdOutput = write_end;
  startup.hStdError = write_end;
  startup.hStdInput = nullptr;
  PROCESS_INFORMATION process{};
  std::wstring command_line = L"\"" + program + L"\" " + arguments;
  const BOOL started = CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                      nullptr, nullptr, &startup, &process);
  CloseHandle(write_end);
  if (!started) {
    CloseHandle(read_end);
    return result;
  }

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  char buffer[4096];
  for (;;) {
    DWORD available = 0;
    if (PeekNamedPipe(read_end, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
      DWORD got = 0;
      if (ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0)
        result.output.append(buffer, got);
      continue;
    }
    if (WaitForSingleObject(process.hProcess, 20) == WAIT_OBJECT_0) {
      DWORD got = 0;
      while (PeekNamedPipe(read_end, nullptr, 0, nullptr, &available, nullptr) && available > 0 &&
             ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0)
        result.output.append(buffer, got);
      result.finished = GetExitCodeProcess(process.hProcess, &result.exit_code) != 0;
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      TerminateProcess(process.hProcess, 1);
      WaitForSingleObject(process.hProcess, 1000);
      break;
    }
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(read_end);
  return result;
}

std::wstring wmic_path() {
  wchar_t system_dir[MAX_PATH];
  const UINT size = GetSystemDirectoryW(system_dir, MAX_PATH);
  if (size == 0 || size >= MAX_PATH) return L"wmic.exe";
  return std::wstring(system_dir, size) + L"\\wbem\\WMIC.exe";
}

std::optional<std::wstring> registry_text(HKEY root, const wchar_t* key, const wchar_t* value) {
  DWORD size = 0;
  const DWORD flags = RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY;
  if (RegGetValueW(root, key, value, flags, nullptr, nullptr, &size) != ERROR_SUCCESS || size == 0)
    return std::nullopt;
  std::wstring text(size / sizeof(wchar_t), L'\0');
  if (RegGetValueW(root, key, value, flags, nullptr, text.data(), &size) != ERROR_SUCCESS)
    return std::nullopt;
  text.resize(wcsnlen(text.c_str(), text.size()));
  return text;
}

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

int physical_core_count() {
  DWORD size = 0;
  GetLogicalProcessorInformationEx(RelationProcessorCore, nullptr, &size);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return 0;
  std::vector<char> buffer(size);
  auto* info = reinterpret_cast<SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX*>(buffer.data());
  if (!GetLogicalProcessorInformationEx(RelationProcessorCore, info, &size)) return 0;
  int cores = 0;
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
  for (int i = 2; i < 8; ++i) value = (value << 8) | uuid.Data4[i];
  return value;
}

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

std::string signer_name(HANDLE state_data) {
  CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(state_data);
  if (!provider) return {};
  CRYPT_PROVIDER_SGNR* signer = WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0);
  if (!signer || signer->csCertChain == 0 || !signer->pasCertChain || !signer->pasCertChain[0].pCert)
    return {};
  PCCERT_CONTEXT certificate = signer->pasCertChain[0].pCert;
  const DWORD size = CertGetNameStringW(certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, nullptr, 0);
  if (size <= 1) return {};
  std::wstring name(size, L'\0');
  CertGetNameStringW(certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name.data(), size);
  name.resize(size - 1);
  return narrow(name);
}

}  // namespace

MachineIdentitySources machine_identity_sources() {
  MachineIdentitySources sources;
  sources.processor_id = processor_description();
  sources.physical_cores = physical_core_count();

  const std::wstring wmic = wmic_path();
  const auto board = run_hidden(wmic, L"baseboard get manufacturer,product /format:csv", 5000);
  if (board.finished && board.exit_code == 0) {
    const auto lines = output_lines(common::trim(command_output_text(board.output)));
    if (lines.size() >= 2) {
      std::vector<std::string> fields;
      size_t start = 0;
      const std::string& line = lines[1];
      for (size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1)
        fields.push_back(line.substr(start, comma - start));
      fields.push_back(line.substr(start));
      if (fields.size() >= 3) {
        sources.board_found = true;
        sources.board_manufacturer = fields[1];
        sources.board_product = fields[2];
      }
    }
  }

  const auto firmware = run_hidden(wmic, L"bios get serialnumber /format:list", 5000);
  if (firmware.finished && firmware.exit_code == 0) {
    const std::string text = command_output_text(firmware.output);
    if (text.find("SerialNumber") != std::string::npos) {
      for (const auto& line : output_lines(text)) {
        if (line.find("SerialNumber=") == std::string::npos) continue;
        sources.firmware_serial = common::trim(line.substr(line.find('=') + 1));
        break;
      }
    }
  }

  if (auto guid = registry_text(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Cryptography", L"MachineGuid"))
    sources.installation_guid = narrow(*guid);
  sources.hardware_address = adapter_address();
  sources.system_name = system_name();
  return sources;
}

SignatureCheck verify_installer_signature(const std::filesystem::path& file,
                                          std::string_view expected_signer) {
  if (expected_signer.empty())
    return {false, "no update signer is configured for this installation, so no installer can be trusted"};
  const std::wstring path = file.wstring();
  WINTRUST_FILE_INFO file_info{};
  file_info.cbStruct = sizeof file_info;
  file_info.pcwszFilePath = path.c_str();
  WINTRUST_DATA data{};
  data.cbStruct = sizeof data;
  data.dwUIChoice = WTD_UI_NONE;
  data.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &file_info;
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  data.dwProvFlags = WTD_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);

  SignatureCheck check;
  if (status == ERROR_SUCCESS) {
    const std::string signer = signer_name(data.hWVTStateData);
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
    snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(status));
    check.reason = std::string("the installer's signature does not verify (") + code + ")";
  }
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  return check;
}

}  // namespace vidorel::platform
