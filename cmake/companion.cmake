# SPDX-License-Identifier: MIT
# The companion libraries (tessrel_check, tessrel_wire): each over the
# public API of tessrel, never part of it, so that the export table of
# libtessrel / tessrel.dll stays as it is. Shared or static as tessrel
# itself is; each needs nothing but the C runtime and tessrel.
#
#   tessrel_companion(<name> SOURCES <file>... DESCRIPTION <text>
#                     PC_DESCRIPTION <text> [THREADS])
#
# makes, for <name> tessrel_<short> with header include/<name>.h:
#   <name> / tessrel::<short>   the library, for users; its header's macros
#                               <NAME>_STATIC (users of the static one) and
#                               <NAME>_BUILDING_DLL (its own shared build)
#   <name>_internal             the same over tessrel_internal, for the
#                               project's own tests (tests/support)
# and, with TESSREL_INSTALL, installs it as tessrel is (cmake/package.cmake)
# with its headers, its own CMake package (find_package(<name> CONFIG)
# gives tessrel::<short>; targets files <name>Targets-shared / -static)
# and pkg-config file (<name>.pc, <name>-static.pc, which requires
# tessrel.pc or tessrel-static.pc). DESCRIPTION goes in the DLL's version
# resource, PC_DESCRIPTION in the .pc file; THREADS: the library calls the
# thread library itself, so its static .pc links -pthread.
include_guard(GLOBAL)

# Embedded, a companion is built when the embedder links it or asks for the
# target, not in every `all`; an installing build needs it there. Its
# programs (tessrel-wire) go with it.
if(PROJECT_IS_TOP_LEVEL OR TESSREL_INSTALL)
  set(TESSREL_COMPANION_ALL "")
else()
  set(TESSREL_COMPANION_ALL EXCLUDE_FROM_ALL)
endif()

function(tessrel_companion_configure target base)
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
                                       PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_compile_options(${target} PRIVATE ${TESSREL_WARNINGS} -fno-exceptions -fno-rtti -fno-threadsafe-statics
                         -fvisibility=hidden -fvisibility-inlines-hidden)
  target_link_libraries(${target} PUBLIC ${base})
  set_target_properties(${target} PROPERTIES LINKER_LANGUAGE C)
  if(NOT WIN32)
    find_package(Threads REQUIRED)
    target_link_libraries(${target} PUBLIC Threads::Threads)
  endif()
endfunction()

function(tessrel_companion name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "THREADS" "DESCRIPTION;PC_DESCRIPTION" "SOURCES")
  string(REGEX REPLACE "^tessrel_" "" short ${name})
  string(TOUPPER ${name} macro)

  add_library(${name} ${TESSREL_LIBRARY_TYPE} ${TESSREL_COMPANION_ALL} ${arg_SOURCES})
  add_library(tessrel::${short} ALIAS ${name})
  tessrel_companion_configure(${name} tessrel)
  set_target_properties(${name} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
                                           EXPORT_NAME ${short})
  if(TESSREL_LIBRARY_TYPE STREQUAL "STATIC")
    target_compile_definitions(${name} PUBLIC ${macro}_STATIC)
  else()
    target_compile_definitions(${name} PRIVATE ${macro}_BUILDING_DLL)
    if(WIN32)
      # <name>.dll beside tessrel.dll, importing KERNEL32, the C runtime and
      # tessrel.dll alone.
      set_target_properties(${name} PROPERTIES PREFIX "")
      target_link_options(${name} PRIVATE -static-libgcc -Wl,--no-undefined)
      tessrel_version_resource(${name} ${name} "${arg_DESCRIPTION}")
    else()
      if(NOT TESSREL_SANITIZE)
        target_link_options(${name} PRIVATE -Wl,--no-undefined)
      endif()
      # Installed beside libtessrel.so.1, it finds it from any prefix, even
      # for a program that --as-needed kept from naming libtessrel itself.
      # RUNPATH, not RPATH: LD_LIBRARY_PATH still comes first.
      set_target_properties(${name} PROPERTIES INSTALL_RPATH "$ORIGIN")
      target_link_options(${name} PRIVATE -Wl,--enable-new-dtags)
    endif()
  endif()

  add_library(${name}_internal STATIC EXCLUDE_FROM_ALL ${arg_SOURCES})
  tessrel_companion_configure(${name}_internal tessrel_internal)
  target_compile_definitions(${name}_internal PUBLIC ${macro}_STATIC)

  if(NOT TESSREL_INSTALL)
    return()
  endif()
  include(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/package.cmake)
  set(TESSREL_COMPANION ${name})
  set(TESSREL_COMPANION_TARGET tessrel::${short})
  tessrel_install_package(${name} ${name} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/companionConfig.cmake.in)
  install(FILES include/${name}.h include/${name}.hpp DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
          COMPONENT Development)
  # The static one names its archive by path and requires tessrel-static.pc.
  set(TESSREL_COMPANION_PC_DESCRIPTION "${arg_PC_DESCRIPTION}")
  if(TESSREL_LIBRARY_TYPE STREQUAL "STATIC")
    set(pc ${name}-static)
    set(TESSREL_COMPANION_PC_REQUIRES tessrel-static)
    set(TESSREL_COMPANION_PC_CFLAGS " -D${macro}_STATIC")
    set(TESSREL_COMPANION_PC_LIBS "\${libdir}/${CMAKE_STATIC_LIBRARY_PREFIX}${name}${CMAKE_STATIC_LIBRARY_SUFFIX}")
    if(arg_THREADS AND NOT WIN32)
      string(APPEND TESSREL_COMPANION_PC_LIBS " -pthread")
    endif()
  else()
    set(pc ${name})
    set(TESSREL_COMPANION_PC_REQUIRES tessrel)
    set(TESSREL_COMPANION_PC_CFLAGS "")
    set(TESSREL_COMPANION_PC_LIBS "-L\${libdir} -l${name}")
  endif()
  set(TESSREL_COMPANION_PC_NAME ${pc})
  tessrel_install_pkgconfig(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/companion.pc.in ${pc})
endfunction()
