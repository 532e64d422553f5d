# What `cmake --install` puts under the prefix: the two programs in bin/
# and their man pages in share/man/man1/, written at build time by
# help2man from the programs' own --help and --version, so that the pages
# never say other than the programs do. Nothing of the tests or tools.
include(GNUInstallDirs)

find_program(HELP2MAN help2man)
if(NOT HELP2MAN)
  message(FATAL_ERROR "The man pages need help2man (Debian package "
                      "help2man; tools/install-deps.sh build installs it)")
endif()

# Installs the program `target`, and its man page with `summary` as the
# NAME line's words.
function(intro_install_program target summary)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(page ${CMAKE_BINARY_DIR}/man/${target}.1)
  add_custom_command(
    OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${HELP2MAN} --no-info --section 1 --name ${summary}
            --output ${page} $<TARGET_FILE:${target}>
    DEPENDS ${target}
    COMMENT "Writing the man page of ${target} from its --help"
    VERBATIM)
  add_custom_target(${target}-man ALL DEPENDS ${page})
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
