# SPDX-License-Identifier: MIT
# MSVC-style import libraries for the mingw-built DLLs: tessrel.lib and
# tessrel_check.lib (short-import members, as lib.exe makes them), built with
# llvm-dlltool beside the mingw libtessrel.dll.a and installed into lib/.
# Included from the top-level CMakeLists.txt for a shared Windows build.
#
# tessrel.lib comes from the export table, src/exports/tessrel.def. On 32-bit
# x86 an MSVC caller refers to the stdcall entry point by its decorated name,
# _TessrelMain@12: the .def given to the tool names it TessrelMain@12, and -k
# (kill-at) binds that symbol to the DLL's undecorated export TessrelMain.
# tessrel_check.dll has no .def of its own: its linker writes one
# (--output-def), and the import library is made from that.
find_program(TESSREL_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14)
if(NOT TESSREL_DLLTOOL)
  message(STATUS "tessrel: llvm-dlltool not found (Debian: llvm-14), no MSVC import libraries")
  return()
endif()

set(dir ${PROJECT_BINARY_DIR}/msvc)
file(MAKE_DIRECTORY ${dir})
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(machine i386)
  set(killat -k)
  file(READ "${TESSREL_DEF}" def)
  string(REGEX REPLACE "([ \t])TessrelMain([ \t])" "\\1TessrelMain@12\\2" def "${def}")
  file(WRITE ${dir}/tessrel-dlltool.def "${def}")
  set(tessrel_def ${dir}/tessrel-dlltool.def)
else()
  set(machine i386:x86-64)
  set(killat "")
  set(tessrel_def "${TESSREL_DEF}")
endif()

add_custom_command(OUTPUT ${dir}/tessrel.lib
  COMMAND ${TESSREL_DLLTOOL} -m ${machine} -d ${tessrel_def} -D tessrel.dll -l ${dir}/tessrel.lib ${killat}
  DEPENDS ${tessrel_def} "${TESSREL_DEF}"
  COMMENT "MSVC import library tessrel.lib"
  VERBATIM)
target_link_options(tessrel_check PRIVATE "-Wl,--output-def,${dir}/tessrel_check.def")
add_custom_command(OUTPUT ${dir}/tessrel_check.lib
  COMMAND ${TESSREL_DLLTOOL} -m ${machine} -d ${dir}/tessrel_check.def -D tessrel_check.dll
          -l ${dir}/tessrel_check.lib
  DEPENDS tessrel_check
  COMMENT "MSVC import library tessrel_check.lib"
  VERBATIM)
add_custom_target(tessrel_msvc_import ALL DEPENDS ${dir}/tessrel.lib ${dir}/tessrel_check.lib)

include(GNUInstallDirs)
install(FILES ${dir}/tessrel.lib ${dir}/tessrel_check.lib "${TESSREL_DEF}"
        DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development)
# The CMake packages pick these for an MSVC-ABI consumer (tessrel-msvc.cmake).
install(FILES ${CMAKE_CURRENT_LIST_DIR}/tessrel-msvc.cmake DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/tessrel
        COMPONENT Development)
