# The Windows installer's steps beyond the CPACK_NSIS_* settings in
# packaging.cmake. "$DESKTOP" and "$INSTDIR" are NSIS variables (CMake only
# expands "${...}"); each "\\\\" here reaches NSIS as one backslash.

# A desktop shortcut beside the Start menu one; the uninstaller removes it.
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS
  "CreateShortCut '$DESKTOP\\\\Vidorel.lnk' '$INSTDIR\\\\Vidorel.exe' '' '$INSTDIR\\\\resources\\\\icon.ico'")
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "Delete '$DESKTOP\\\\Vidorel.lnk'")

# Per-machine, under the 64-bit Program Files.
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_CONTACT "${CPACK_PACKAGE_CONTACT}")
