# Fails when a source file includes a layer its folder must not reach (see src/README.md).
# Usage: cmake -DWL_SRC=<repo>/src -P check_layers.cmake

set(upper "cli|forms")
set(rules
    # folder         | included path that is never allowed there
    "util|(platform|legacy|output|conversion|${upper})/"
    "platform/host|(platform/btrieve|platform/dao|legacy|output|conversion|${upper})/"
    "platform/btrieve|(platform/dao|legacy|output|conversion|${upper})/"
    "platform/dao|(platform/btrieve|legacy|output|conversion|${upper})/"
    "legacy|(platform/dao|output|conversion|review|${upper})/"
    "output|(platform/btrieve|legacy|conversion|review|${upper})/"
    "conversion|(platform/btrieve|review|${upper})/"
    "review|(platform/btrieve|platform/dao|${upper})/")
# Qt stays in the front ends and the window's host.
set(noQt util platform/btrieve platform/dao legacy output conversion review)

set(failures "")
foreach(rule IN LISTS rules)
  string(FIND "${rule}" "|" bar)
  string(SUBSTRING "${rule}" 0 ${bar} folder)
  math(EXPR from "${bar} + 1")
  string(SUBSTRING "${rule}" ${from} -1 forbidden)
  set(patterns "#include \"(${forbidden})")
  list(FIND noQt "${folder}" qtIndex)
  if(NOT qtIndex EQUAL -1)
    string(APPEND patterns "|#include <Q")
  endif()
  file(GLOB_RECURSE sources "${WL_SRC}/${folder}/*.h" "${WL_SRC}/${folder}/*.cpp")
  # The window's host is a front-end piece that lives beside the host it implements.
  list(FILTER sources EXCLUDE REGEX "/platform/host/qt/")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" lines REGEX "${patterns}")
    foreach(line IN LISTS lines)
      file(RELATIVE_PATH where "${WL_SRC}" "${source}")
      string(APPEND failures "  ${where}: ${line}\n")
    endforeach()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "Includes that cross the layers the wrong way:\n${failures}")
endif()
