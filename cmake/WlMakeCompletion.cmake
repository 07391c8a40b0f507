# Writes the bash completion of one command-line program from its own --help (cmake -P, at
# build time), so that a new or renamed option is completed without anyone editing a list.
#   -DPROGRAM=path -DCOMMAND=name -DOUTPUT=file
#
# It reads the help as the programs print it: a "Positionals:" and an "Options:" heading,
# then one entry per line indented by two blanks, "-q,--quiet" or "--db TEXT ...". An option
# followed by a type in capitals takes a value: a plain TEXT is completed as a file name,
# a checked text (TEXT:ENCODING) or a number not at all. The first positional is completed
# as a directory when its name ends in DIR, else as a file name.

cmake_minimum_required(VERSION 3.25)

execute_process(
  COMMAND "${PROGRAM}" --help
  OUTPUT_VARIABLE help
  RESULT_VARIABLE result
  ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help failed (${result}): ${errors}")
endif()

# Semicolons would split the list of lines; no option name holds one.
string(REPLACE ";" "," help "${help}")
string(REPLACE "\n" ";" lines "${help}")

set(section "")
set(words "")
set(file_options "")
set(quiet_options "")
set(positional "")
foreach(line IN LISTS lines)
  if(line MATCHES "^Positionals:")
    set(section positionals)
  elseif(line MATCHES "^Options:")
    set(section options)
  elseif(line MATCHES "^[^ ]")
    set(section "")
  elseif(section STREQUAL "positionals" AND positional STREQUAL ""
         AND line MATCHES "^  ([A-Za-z_]+)")
    set(positional "${CMAKE_MATCH_1}")
  elseif(section STREQUAL "options" AND line MATCHES "^  (-[^ ]+) *([^ ]*)")
    string(REPLACE "," ";" names "${CMAKE_MATCH_1}")
    set(type "${CMAKE_MATCH_2}")
    list(APPEND words ${names})
    if(type MATCHES "^TEXT$")
      list(APPEND file_options ${names})
    elseif(type MATCHES "^[A-Z]+([:=].*)?$")
      list(APPEND quiet_options ${names})
    endif()
  endif()
endforeach()
if(words STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} --help lists no options under \"Options:\"")
endif()

string(MAKE_C_IDENTIFIER "_wl_${COMMAND}" function)
list(JOIN words " " words)
set(cases "")
if(file_options)
  list(JOIN file_options "|" pattern)
  string(APPEND cases "    ${pattern})\n      _filedir\n      return\n      ;;\n")
endif()
if(quiet_options)
  list(JOIN quiet_options "|" pattern)
  string(APPEND cases "    ${pattern})\n      return\n      ;;\n")
endif()
if(positional MATCHES "DIR$")
  set(operand "_filedir -d")
elseif(positional STREQUAL "")
  set(operand "")
else()
  set(operand "_filedir")
endif()

set(text "# bash completion for ${COMMAND}; generated from its --help when it was built.\n")
string(APPEND text "${function}() {\n")
string(APPEND text "  local cur prev words cword\n")
string(APPEND text "  _init_completion || return\n")
if(cases)
  string(APPEND text "  case \"$prev\" in\n${cases}  esac\n")
endif()
string(APPEND text "  if [[ \"$cur\" == -* ]]; then\n")
string(APPEND text "    mapfile -t COMPREPLY < <(compgen -W '${words}' -- \"$cur\")\n")
string(APPEND text "    return\n")
string(APPEND text "  fi\n")
if(operand)
  string(APPEND text "  ${operand}\n")
endif()
string(APPEND text "}\ncomplete -F ${function} ${COMMAND}\n")

file(WRITE "${OUTPUT}.tmp" "${text}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
