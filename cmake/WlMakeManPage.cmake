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

# The help closes with the program's exit statuses under "Exit status:"; on the page they belong
# in a section of their own, which help2man makes of a line "*Exit status*". help2man asks the
# program itself, so it is handed a stand-in of the same name that answers with the help so
# changed.
execute_process(
  COMMAND "${PROGRAM}" --help
  OUTPUT_VARIABLE help
  RESULT_VARIABLE result
  ERROR_VARIABLE errors)
if(NOT result EQUAL 0 OR NOT help MATCHES "\nExit status:\n")
  message(FATAL_ERROR "${PROGRAM} --help gave no list of exit statuses (${result}): ${errors}")
endif()
string(REPLACE "\nExit status:\n" "\n*Exit status*\n" help "${help}")
get_filename_component(program_name "${PROGRAM}" NAME)
set(stand_in_dir "${OUTPUT}.d")
file(REMOVE_RECURSE "${stand_in_dir}")
file(WRITE "${stand_in_dir}/help.txt" "${help}")
file(WRITE "${stand_in_dir}/${program_name}" "#!/bin/sh\nexec cat \"$(dirname \"$0\")/help.txt\"\n")
file(CHMOD "${stand_in_dir}/${program_name}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

# The build knows the version; the page then does not depend on how a program words it.
execute_process(
  COMMAND "${HELP2MAN}" --no-info --no-discard-stderr "--version-string=${VERSION}"
          "--name=${NAME}" ${include_args} "--output=${page}" "${stand_in_dir}/${program_name}"
  RESULT_VARIABLE result
  ERROR_VARIABLE errors)
file(REMOVE_RECURSE "${stand_in_dir}")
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
