# Debian packages: `cpack -G DEB` in the build folder makes one package per install component
# (dist/CMakeLists.txt):
#   wrenlog-converter-cli  wrenlog-convert, btrieve-dump, wrenlog-sample; no Qt, for servers
#   wrenlog-converter      the window, its desktop entry and icon; pulls in the one above
# dpkg-shlibdeps names the runtime libraries each program links (it needs dpkg-dev and file);
# the Qt platform plugins are loaded at run time, where it cannot see them, so the window
# names qt6-qpa-plugins itself. The programs are stripped into the packages, whatever the
# build type; make them from a Release build.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME wrenlog-converter)
set(CPACK_PACKAGE_VENDOR "Wrenlog")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${WL_PACKAGE_CONTACT}")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)

# Only the two components: anything installed without one would otherwise become a third
# package.
set(CPACK_COMPONENTS_ALL cli)
if(WL_GUI)
  list(APPEND CPACK_COMPONENTS_ALL gui)
endif()
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Each description's first line is its package's summary, as Debian reads it.

set(CPACK_COMPONENT_CLI_DISPLAY_NAME "Command-line programs")
set(CPACK_DEBIAN_CLI_PACKAGE_NAME wrenlog-converter-cli)
set(CPACK_DEBIAN_CLI_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_CLI_DESCRIPTION
    "Wrenlog database converter, command-line programs
Moves the data of the four Btrieve files of earlier Wrenlog versions
(WL01.TBL to WL04.TBL) into a Wrenlog database, reading the old files only.
For servers and scripts: no display and no Qt needed. wrenlog-convert does
the conversion and reports it (also as JSON, with a file of the rows it had
to skip); btrieve-dump shows the facts and records of a Btrieve 5.x/6.x data
file; wrenlog-sample writes a believable set of old files to try it on.")

set(CPACK_COMPONENT_GUI_DISPLAY_NAME "Desktop window")
set(CPACK_COMPONENT_GUI_DEPENDS cli)
set(CPACK_DEBIAN_GUI_PACKAGE_NAME wrenlog-converter)
set(CPACK_DEBIAN_GUI_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_GUI_PACKAGE_DEPENDS qt6-qpa-plugins)
set(CPACK_DEBIAN_GUI_DESCRIPTION
    "Wrenlog database converter, desktop window
Moves the data of the four Btrieve files of earlier Wrenlog versions
(WL01.TBL to WL04.TBL) into a Wrenlog database, reading the old files only,
in a window of three steps: Browse, Test Database, Convert. The command-line
programs come with it.")

include(CPack)
