# SPDX-License-Identifier: MIT
# The Windows DLL, included from the top-level CMakeLists.txt when WIN32.
#
# tessrel.dll takes its exports, ordinals and the two aliases from the .def
# alone, has TessrelMain itself for its entry point (which runs the C
# runtime's start-up, see src/platform/win32.cpp), and imports nothing but
# KERNEL32 and the C runtime: no libgcc, C++ runtime or winpthread DLL.

# Programs and the DLL in one folder, so that every test program finds
# tessrel.dll beside it.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set_target_properties(tessrel PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)

# tessrel_version_resource(<target> <name> <description>): every DLL of the
# project gets a version resource (file and product version from the
# project version, its file names, a description) from the one template:
# data only, no export and no import. <name> is the DLL's name without
# ".dll"; the description follows "<name>: " in FileDescription.
set(TESSREL_RC_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/tessrel.rc.in)
function(tessrel_version_resource target name description)
  set(TESSREL_RC_NAME ${name})
  set(TESSREL_RC_DESCRIPTION "${description}")
  configure_file(${TESSREL_RC_TEMPLATE} ${PROJECT_BINARY_DIR}/rc/${name}.rc @ONLY)
  target_sources(${target} PRIVATE ${PROJECT_BINARY_DIR}/rc/${name}.rc)
endfunction()

if(TESSREL_LIBRARY_TYPE STREQUAL "SHARED")
  enable_language(RC)
  tessrel_version_resource(tessrel tessrel "${PROJECT_DESCRIPTION}")
  set_target_properties(tessrel PROPERTIES PREFIX "" OUTPUT_NAME tessrel)
  # TessrelMain has the convention the loader calls every entry point with,
  # stdcall: on 32-bit x86 its symbol is _TessrelMain@12, to which the
  # .def's undecorated TessrelMain is fixed up. Every other export is cdecl,
  # whose symbols the .def names directly.
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    target_link_options(tessrel PRIVATE -Wl,--entry=_TessrelMain@12 -Wl,--enable-stdcall-fixup)
    # A 32-bit caller of the stdcall TessrelMain the header declares refers
    # to _imp__TessrelMain@12, but the linker's import library, made from
    # the .def's undecorated name, holds only _imp__TessrelMain. dlltool
    # --kill-at makes it again from the .def with the decorated name: the
    # library's symbols keep the @12, the import is by the DLL's name
    # TessrelMain. Every other export is cdecl and unchanged.
    if(NOT CMAKE_DLLTOOL)  # CMake finds the toolchain's beside its compiler
      message(FATAL_ERROR "no dlltool for the 32-bit import library: set CMAKE_DLLTOOL")
    endif()
    file(READ "${TESSREL_DEF}" tessrel_def_text)
    string(REGEX REPLACE "\n([ \t]*)TessrelMain([ \t]+@)" "\n\\1TessrelMain@12\\2"
           tessrel_def_x86 "${tessrel_def_text}")
    if(tessrel_def_x86 STREQUAL tessrel_def_text)
      message(FATAL_ERROR "${TESSREL_DEF} has no TessrelMain line to decorate")
    endif()
    file(WRITE "${PROJECT_BINARY_DIR}/exports/tessrel-x86.def" "${tessrel_def_x86}")
    add_custom_command(TARGET tessrel POST_BUILD
      COMMAND "${CMAKE_DLLTOOL}" --kill-at --dllname $<TARGET_FILE_NAME:tessrel>
              --input-def "${PROJECT_BINARY_DIR}/exports/tessrel-x86.def"
              --output-lib $<TARGET_LINKER_FILE:tessrel>
      VERBATIM)
  else()
    target_link_options(tessrel PRIVATE -Wl,--entry=TessrelMain)
  endif()
  target_link_options(tessrel PRIVATE
    "${TESSREL_DEF}"
    -static-libgcc
    -Wl,--no-undefined)
  set_property(TARGET tessrel APPEND PROPERTY LINK_DEPENDS "${TESSREL_DEF}")
endif()
