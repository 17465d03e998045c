# SPDX-License-Identifier: MIT
# MSVC-style import libraries for the mingw-built DLLs: tessrel.lib,
# tessrel_check.lib and tessrel_wire.lib (short-import members, as lib.exe
# makes them), built with llvm-dlltool beside the mingw libtessrel.dll.a and
# installed into lib/.
# Included from the top-level CMakeLists.txt for a shared Windows build.
#
# tessrel.lib comes from the export table, src/exports/tessrel.def. On 32-bit
# x86 an MSVC caller refers to the stdcall entry point by its decorated name,
# _TessrelMain@12: the .def given to the tool names it TessrelMain@12, and -k
# (kill-at) binds that symbol to the DLL's undecorated export TessrelMain.
# The companion DLLs (TESSREL_MSVC_COMPANIONS) have no .def of their own:
# each one's linker writes one (--output-def), and the import library is
# made from that. Their exports are cdecl, undecorated on x86 as well.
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
set(TESSREL_MSVC_COMPANIONS tessrel_check tessrel_wire)
set(msvc_libs ${dir}/tessrel.lib)
foreach(companion IN LISTS TESSREL_MSVC_COMPANIONS)
  target_link_options(${companion} PRIVATE "-Wl,--output-def,${dir}/${companion}.def")
  add_custom_command(OUTPUT ${dir}/${companion}.lib
    COMMAND ${TESSREL_DLLTOOL} -m ${machine} -d ${dir}/${companion}.def -D ${companion}.dll
            -l ${dir}/${companion}.lib
    DEPENDS ${companion}
    COMMENT "MSVC import library ${companion}.lib"
    VERBATIM)
  list(APPEND msvc_libs ${dir}/${companion}.lib)
endforeach()
add_custom_target(tessrel_msvc_import ALL DEPENDS ${msvc_libs})

include(GNUInstallDirs)
install(FILES ${msvc_libs} "${TESSREL_DEF}"
        DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development)
# The CMake packages pick these for an MSVC-ABI consumer (tessrel-msvc.cmake).
install(FILES ${CMAKE_CURRENT_LIST_DIR}/tessrel-msvc.cmake DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/tessrel
        COMPONENT Development)
