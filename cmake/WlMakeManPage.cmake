# Writes one gzip-compressed manual page (cmake -P, at build time; see WlManPages.cmake).
#   -DOUTPUT=page.1.gz -DGZIP=gzip -DHELP2MAN=help2man -DPROGRAM=program -DNAME=summary
#   -DVERSION=x.y.z [-DINCLUDE=file.h2m]
# The page appears under its name only when whole, so a failed step never leaves one behind
# that a later build would take as done.

cmake_minimum_required(VERSION 3.25)

set(ENV{LC_ALL} C.UTF-8)
set(page "${OUTPUT}.1.tmp")
set(include_args "")
if(DEFINED INCLUDE)
  set(include_args "--include=${INCLUDE}")
endif()
# The build knows the version; the page then does not depend on how a program words it.
execute_process(
  COMMAND "${HELP2MAN}" --no-info --no-discard-stderr "--version-string=${VERSION}"
          "--name=${NAME}" ${include_args} "--output=${page}" "${PROGRAM}"
  RESULT_VARIABLE result
  ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  file(REMOVE "${page}")
  message(FATAL_ERROR "help2man could not write the page of ${PROGRAM}: ${errors}")
endif()

execute_process(
  COMMAND "${GZIP}" -9 -n -c "${page}"
  OUTPUT_FILE "${OUTPUT}.tmp"
  RESULT_VARIABLE result
  ERROR_VARIABLE errors)
file(REMOVE "${page}")
if(NOT result EQUAL 0)
  file(REMOVE "${OUTPUT}.tmp")
  message(FATAL_ERROR "gzip could not compress ${page}: ${errors}")
endif()
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
