# ondrava-fx.1, written by help2man from the tool's --help and --version, with
# a section that holds every subcommand's own --help.
find_program(HELP2MAN help2man)
if(NOT HELP2MAN)
  message(FATAL_ERROR "The man page needs help2man (scripts/deps.sh installs it), "
                      "or -DONDRAVA_MAN=OFF")
endif()
set(ONDRAVA_MAN_PAGE ${PROJECT_BINARY_DIR}/man/ondrava-fx.1)
add_custom_command(
  OUTPUT ${ONDRAVA_MAN_PAGE}
  COMMAND ${CMAKE_COMMAND} -DFX=$<TARGET_FILE:ondrava-fx> -DHELP2MAN=${HELP2MAN}
          -DOUT=${ONDRAVA_MAN_PAGE} -P ${PROJECT_SOURCE_DIR}/cmake/ondrava-fx-man.cmake
  DEPENDS ondrava-fx ${PROJECT_SOURCE_DIR}/cmake/ondrava-fx-man.cmake
  COMMENT "Writing the ondrava-fx man page")
add_custom_target(ondrava_man ALL DEPENDS ${ONDRAVA_MAN_PAGE})
install(FILES ${ONDRAVA_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
