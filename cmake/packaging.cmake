# Installation layout and packages.
#
# Linux: <prefix>/bin/vidorel and vidorel-cli, the resources in
# <prefix>/share/vidorel (found as ../share/vidorel from the programs), a
# desktop entry and its icon for the applications menu. Packages: .deb and .tar.gz.
#
# Windows: one folder with Vidorel.exe, vidorel-cli.exe, the libraries they
# need and resources\ beside them. Package: an NSIS installer named
# Vidorel.<version>.exe, the name the update check downloads.
include(GNUInstallDirs)

if(WIN32)
  set(VIDOREL_INSTALL_BINDIR .)
  set(VIDOREL_INSTALL_RESOURCEDIR resources)
  set(VIDOREL_INSTALL_DOCDIR .)
else()
  set(VIDOREL_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR})
  set(VIDOREL_INSTALL_RESOURCEDIR ${CMAKE_INSTALL_DATADIR}/vidorel)
  set(VIDOREL_INSTALL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/vidorel)
endif()

# Everything resource_path() is asked for, and the demo catalogue for trying
# the program against the local stand-in.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/fonts ${CMAKE_SOURCE_DIR}/resources/demo
  DESTINATION ${VIDOREL_INSTALL_RESOURCEDIR})
install(FILES ${CMAKE_SOURCE_DIR}/resources/icon.ico ${CMAKE_SOURCE_DIR}/resources/i.png
  ${CMAKE_SOURCE_DIR}/resources/folder_mask.png
  DESTINATION ${VIDOREL_INSTALL_RESOURCEDIR})
# The bundled font's licence also where licences are looked for.
install(FILES ${CMAKE_SOURCE_DIR}/resources/fonts/OFL.txt
  DESTINATION ${VIDOREL_INSTALL_DOCDIR} RENAME Vazirmatn-OFL.txt)

if(NOT WIN32)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/vidorel.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  # The 256x256 picture of icon.ico.
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/vidorel.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
endif()

set(CPACK_PACKAGE_NAME vidorel)
set(CPACK_PACKAGE_VENDOR "Vidorel")
set(CPACK_PACKAGE_CONTACT "Vidorel <support@vidorel.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Builds film and series folders from IMDb links")
set(CPACK_PACKAGE_DESCRIPTION
  "Vidorel files films and series into folders named from TMDB, with posters, folder icons and information files, from a desktop window (vidorel) or the command line (vidorel-cli).")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_INSTALL_DIRECTORY Vidorel)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")

if(WIN32)
  set(CPACK_GENERATOR NSIS)
  set(CPACK_PACKAGE_EXECUTABLES Vidorel Vidorel)
  set(CPACK_NSIS_PACKAGE_NAME Vidorel)
  set(CPACK_NSIS_DISPLAY_NAME "Vidorel ${PROJECT_VERSION}")
  # The update check fetches <site>/dl/Vidorel.<version>.exe.
  set(CPACK_PACKAGE_FILE_NAME "Vidorel.${PROJECT_VERSION}")
  set(CPACK_NSIS_INSTALLED_ICON_NAME Vidorel.exe)
  set(CPACK_NSIS_MUI_ICON ${CMAKE_SOURCE_DIR}/resources/icon.ico)
  set(CPACK_NSIS_MUI_UNIICON ${CMAKE_SOURCE_DIR}/resources/icon.ico)
  set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
  set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
  set(CPACK_NSIS_MUI_FINISHPAGE_RUN Vidorel.exe)
  set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
  set(CPACK_NSIS_BRANDING_TEXT "Vidorel ${PROJECT_VERSION}")
  set(CPACK_NSIS_UNINSTALL_NAME "Uninstall Vidorel")
  include(${CMAKE_CURRENT_LIST_DIR}/nsis.cmake)
else()
  set(CPACK_GENERATOR "DEB;TGZ")
  set(CPACK_PACKAGE_FILE_NAME "vidorel-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR}")
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION video)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The library packages come from what the programs are linked against
  # (dpkg-shlibdeps, from dpkg-dev).
  find_program(VIDOREL_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(VIDOREL_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  else()
    message(WARNING "dpkg-shlibdeps not found: the .deb will list no library packages")
  endif()
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ca-certificates")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()

include(CPack)
