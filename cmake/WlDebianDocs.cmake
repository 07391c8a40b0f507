# The two files Debian asks of every package in /usr/share/doc/<package>/: `copyright`, in the
# machine-readable format, made from LICENSE so the two cannot disagree, and the changelog,
# named as a native package (no Debian revision) names it and compressed as Debian compresses
# it (gzip -9n: no name or time inside, so the same input always gives the same bytes).

# The default names the developers at a domain kept for examples, which no mail reaches; a
# distributor sets their own with -DWL_PACKAGE_CONTACT.
set(WL_PACKAGE_CONTACT "Wrenlog Converter developers <developers@wrenlog-converter.example>"
    CACHE STRING "Maintainer of the Debian packages, as their Maintainer field and changelog name it")

file(READ "${PROJECT_SOURCE_DIR}/LICENSE" wl_license)
string(REGEX REPLACE "\n+$" "" wl_license "${wl_license}")
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" wl_copyright_line "${wl_license}")
set(wl_copyright_holder "${CMAKE_MATCH_1}")
# The licence text after its title and copyright line, indented as the format wants, with a
# lone dot for an empty line.
string(REGEX REPLACE "^MIT License\n+Copyright[^\n]*\n+" "" wl_license_body "${wl_license}")
string(REPLACE "\n\n" "\n.\n" wl_license_body "${wl_license_body}")
string(REPLACE "\n" "\n " wl_license_body "${wl_license_body}")
set(wl_debian_copyright "${CMAKE_BINARY_DIR}/debian/copyright")
file(WRITE "${wl_debian_copyright}"
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: wrenlog-converter\n"
     "\n"
     "Files: *\n"
     "Copyright: ${wl_copyright_holder}\n"
     "License: Expat\n"
     "\n"
     "License: Expat\n"
     " ${wl_license_body}\n")

configure_file("${PROJECT_SOURCE_DIR}/dist/debian/changelog.in" "${CMAKE_BINARY_DIR}/debian/changelog"
               @ONLY)
set(wl_debian_changelog "${CMAKE_BINARY_DIR}/debian/changelog.gz")
add_custom_command(
  OUTPUT "${wl_debian_changelog}"
  COMMAND gzip -9n -c "${CMAKE_BINARY_DIR}/debian/changelog" > "${wl_debian_changelog}"
  DEPENDS "${CMAKE_BINARY_DIR}/debian/changelog"
  COMMENT "Compressing the Debian changelog")
add_custom_target(wl_debian_changelog ALL DEPENDS "${wl_debian_changelog}")

# wl_install_debian_docs(PACKAGE COMPONENT): the two files into PACKAGE's doc folder.
function(wl_install_debian_docs package component)
  install(FILES "${wl_debian_copyright}" "${wl_debian_changelog}"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/${package}" COMPONENT ${component})
endfunction()
