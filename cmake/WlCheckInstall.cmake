# Test of the install: `cmake --install` into STAGE, then the installed files must be exactly
# the ones the packages promise, whole, and the installed programs must run from there.
#   -DBUILD_DIR -DSTAGE -DWL_GUI -DWL_MAN_PAGES -DBINDIR -DDATADIR -DMANDIR

cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${STAGE}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${STAGE}"
  RESULT_VARIABLE result
  OUTPUT_QUIET
  ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${result}): ${errors}")
endif()

set(cli_programs wrenlog-convert btrieve-dump wrenlog-sample)
set(expected "${DATADIR}/doc/wrenlog-converter-cli/copyright"
             "${DATADIR}/doc/wrenlog-converter-cli/changelog.gz")
foreach(program IN LISTS cli_programs)
  list(APPEND expected "${BINDIR}/${program}" "${DATADIR}/bash-completion/completions/${program}")
  if(WL_MAN_PAGES)
    list(APPEND expected "${MANDIR}/man1/${program}.1.gz")
  endif()
endforeach()
if(WL_GUI)
  list(APPEND expected "${BINDIR}/wrenlog-converter"
       "${DATADIR}/applications/wrenlog-converter.desktop"
       "${DATADIR}/icons/hicolor/scalable/apps/wrenlog-converter.svg"
       "${DATADIR}/doc/wrenlog-converter/copyright"
       "${DATADIR}/doc/wrenlog-converter/changelog.gz")
  if(WL_MAN_PAGES)
    list(APPEND expected "${MANDIR}/man1/wrenlog-converter.1.gz")
  endif()
endif()

file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${STAGE}" "${STAGE}/*")
set(missing ${expected})
set(unexpected ${installed})
if(installed)
  list(REMOVE_ITEM missing ${installed})
endif()
list(REMOVE_ITEM unexpected ${expected})
if(missing OR unexpected)
  message(FATAL_ERROR "Installed files differ from the expected set.\n"
                      "  missing: ${missing}\n  unexpected: ${unexpected}")
endif()

# Each program starts from its installed place, without the build tree beside it.
foreach(program IN LISTS cli_programs)
  execute_process(
    COMMAND "${STAGE}/${BINDIR}/${program}" --help
    RESULT_VARIABLE result
    OUTPUT_QUIET
    ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "installed ${program} --help failed (${result}): ${errors}")
  endif()
  execute_process(
    COMMAND bash -n "${STAGE}/${DATADIR}/bash-completion/completions/${program}"
    RESULT_VARIABLE result
    ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the bash completion of ${program} does not parse: ${errors}")
  endif()
endforeach()

if(WL_MAN_PAGES)
  file(GLOB pages "${STAGE}/${MANDIR}/man1/*.1.gz")
  foreach(page IN LISTS pages)
    execute_process(
      COMMAND gzip -dc "${page}"
      RESULT_VARIABLE result
      OUTPUT_VARIABLE text
      ERROR_VARIABLE errors)
    if(NOT result EQUAL 0 OR NOT text MATCHES "\n\\.SH NAME\n")
      message(FATAL_ERROR "${page} is not a whole manual page: ${errors}")
    endif()
  endforeach()
endif()

if(WL_GUI)
  file(STRINGS "${STAGE}/${DATADIR}/applications/wrenlog-converter.desktop" entry)
  if(NOT "Exec=wrenlog-converter" IN_LIST entry OR NOT "Icon=wrenlog-converter" IN_LIST entry)
    message(FATAL_ERROR "the desktop entry does not start the installed window with its icon")
  endif()
endif()

file(REMOVE_RECURSE "${STAGE}")
