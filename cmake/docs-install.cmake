# SPDX-License-Identifier: MIT
# Documentation install rules, included from the top-level CMakeLists.txt:
# the licence, README and changelog into share/doc/tessrel, the committed
# pages (docs/man, made by docs/man.py from the headers: functions in
# section 3, types in 3type, constants in 3const) into share/man/man3 (not
# on Windows), tessrel-wire(1) into share/man/man1, and the HTML reference into share/doc/tessrel/html when the
# docs target has been built. Nothing here needs Doxygen or Python.
include(GNUInstallDirs)
install(FILES LICENSE README.md CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT Documentation)
if(NOT WIN32)
  install(DIRECTORY docs/man/man3 DESTINATION ${CMAKE_INSTALL_MANDIR} COMPONENT Documentation
          FILES_MATCHING PATTERN "*.3" PATTERN "*.3type" PATTERN "*.3const")
  # The commands' pages, written by hand (docs/man/man1).
  install(DIRECTORY docs/man/man1 DESTINATION ${CMAKE_INSTALL_MANDIR} COMPONENT Documentation
          FILES_MATCHING PATTERN "*.1")
endif()
if(PROJECT_IS_TOP_LEVEL)
  # OPTIONAL: without a built reference there is nothing to install.
  install(DIRECTORY ${PROJECT_BINARY_DIR}/docs/html DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT Documentation
          OPTIONAL)
endif()
