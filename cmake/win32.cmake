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

if(TESSREL_LIBRARY_TYPE STREQUAL "SHARED")
  # A version resource (file and product version, names) from the project
  # version: data only, no export and no import.
  enable_language(RC)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/tessrel.rc.in ${PROJECT_BINARY_DIR}/tessrel.rc @ONLY)
  target_sources(tessrel PRIVATE ${PROJECT_BINARY_DIR}/tessrel.rc)
  set_target_properties(tessrel PROPERTIES PREFIX "" OUTPUT_NAME tessrel)
  # TessrelMain has the convention the loader calls every entry point with,
  # stdcall: on 32-bit x86 its symbol is _TessrelMain@12, to which the
  # .def's undecorated TessrelMain is fixed up. Every other export is cdecl,
  # whose symbols the .def names directly.
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    target_link_options(tessrel PRIVATE -Wl,--entry=_TessrelMain@12 -Wl,--enable-stdcall-fixup)
  else()
    target_link_options(tessrel PRIVATE -Wl,--entry=TessrelMain)
  endif()
  target_link_options(tessrel PRIVATE
    "${TESSREL_DEF}"
    -static-libgcc
    -Wl,--no-undefined)
  set_property(TARGET tessrel APPEND PROPERTY LINK_DEPENDS "${TESSREL_DEF}")
endif()
