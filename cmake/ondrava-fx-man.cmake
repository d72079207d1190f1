# cmake -DFX=<ondrava-fx> -DHELP2MAN=<help2man> -DOUT=<page> -P ondrava-fx-man.cmake
# Runs help2man on the tool, with every subcommand's --help (as listed under
# "Subcommands:" in the tool's own) in a section of its own.
execute_process(COMMAND ${FX} --help OUTPUT_VARIABLE help RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${FX} --help failed")
endif()
string(REGEX REPLACE "^.*\nSubcommands:\n" "" commands "${help}")
string(REGEX REPLACE "\n\n.*$" "" commands "${commands}")
string(REPLACE "\n" ";" commands "${commands}")

set(include "[COMMANDS]\nEvery subcommand takes options of its own:\n")
foreach(line ${commands})
  string(REGEX MATCH "^  +([^ ]+)" name "${line}")
  set(name ${CMAKE_MATCH_1})
  if(name STREQUAL "")
    continue()
  endif()
  execute_process(COMMAND ${FX} ${name} --help OUTPUT_VARIABLE text RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${FX} ${name} --help failed")
  endif()
  # roff: a backslash is \e, and a line must not start with a control character.
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  string(APPEND include ".SS \"ondrava-fx ${name}\"\n.nf\n${text}.fi\n")
endforeach()
get_filename_component(dir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${dir})
file(WRITE ${OUT}.include "${include}")
execute_process(
  COMMAND ${HELP2MAN} --no-info --no-discard-stderr
          "--name=runs the Ondrava sound effects over audio files"
          --include=${OUT}.include --output=${OUT} ${FX}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "help2man failed on ${FX}")
endif()
