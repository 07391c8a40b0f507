# Manual pages, made at build time so that they follow the programs they describe:
#
#   wl_help2man_page(TARGET NAME COMPONENT [INCLUDE FILE])
#     the page of a command-line program, from its own --help, by help2man; NAME is the
#     one-line summary of the NAME section, INCLUDE a help2man include file (FILES, SEE ALSO).
#
# Each page is installed gzip-compressed into the manual's section 1, as Debian expects.

find_program(WL_HELP2MAN help2man)
find_program(WL_GZIP gzip)
if(NOT WL_HELP2MAN OR NOT WL_GZIP)
  message(FATAL_ERROR "The manual pages need help2man and gzip (apt-get install help2man), "
                      "or configure with -DWL_MAN_PAGES=OFF to build without them.")
endif()

set(WL_MAN_DIR "${CMAKE_BINARY_DIR}/man")
set(WL_MAN_SCRIPT "${PROJECT_SOURCE_DIR}/cmake/WlMakeManPage.cmake")
add_custom_target(wl_man_pages ALL)

function(wl_help2man_page target)
  cmake_parse_arguments(ARG "" "NAME;COMPONENT;INCLUDE" "" ${ARGN})
  set(page "${WL_MAN_DIR}/${target}.1.gz")
  set(include_arg "")
  set(depends "")
  if(ARG_INCLUDE)
    set(include_arg "-DINCLUDE=${CMAKE_CURRENT_SOURCE_DIR}/${ARG_INCLUDE}")
    list(APPEND depends "${ARG_INCLUDE}")
  endif()
  add_custom_command(
    OUTPUT "${page}"
    COMMAND "${CMAKE_COMMAND}" "-DHELP2MAN=${WL_HELP2MAN}" "-DGZIP=${WL_GZIP}"
            "-DPROGRAM=$<TARGET_FILE:${target}>" "-DNAME=${ARG_NAME}"
            "-DVERSION=${PROJECT_VERSION}" ${include_arg} "-DOUTPUT=${page}"
            -P "${WL_MAN_SCRIPT}"
    DEPENDS ${target} "${WL_MAN_SCRIPT}" ${depends}
    COMMENT "Writing the manual page of ${target} from its --help"
    VERBATIM)
  add_custom_target(wl_man_${target} DEPENDS "${page}")
  add_dependencies(wl_man_pages wl_man_${target})
  install(FILES "${page}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT ${ARG_COMPONENT})
endfunction()
