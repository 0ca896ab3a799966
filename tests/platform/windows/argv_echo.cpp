// Writes every argument it was given to standard output in UTF-8, each
// followed by a NUL byte, so a test can see exactly what arrived.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  for (int i = 1; i < argc; ++i) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(size > 0 ? size : 1), '\0');
    if (size > 0) WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, text.data(), size, nullptr, nullptr);
    // text ends in the converter's NUL, which is the separator.
    fwrite(text.data(), 1, text.size(), stdout);
  }
  fflush(stdout);
  return argc - 1;
}
