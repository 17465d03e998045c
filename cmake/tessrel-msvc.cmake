# SPDX-License-Identifier: MIT
# Included by tessrelConfig.cmake, tessrel_checkConfig.cmake and
# tessrel_wireConfig.cmake of a Windows installation that has MSVC-style
# import libraries (lib/tessrel.lib, lib/tessrel_check.lib,
# lib/tessrel_wire.lib). A consumer with the MSVC ABI (cl, clang-cl, clang
# for *-windows-msvc) links those instead of the mingw .dll.a files; the
# imported location stays the DLL in bin/. mingw consumers are left as they
# are.
if(MSVC OR CMAKE_C_SIMULATE_ID STREQUAL "MSVC" OR CMAKE_CXX_SIMULATE_ID STREQUAL "MSVC")
  get_filename_component(_tessrel_libdir "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
  foreach(_tessrel_pair "tessrel::tessrel;tessrel.lib" "tessrel::check;tessrel_check.lib"
                        "tessrel::wire;tessrel_wire.lib")
    list(GET _tessrel_pair 0 _tessrel_target)
    list(GET _tessrel_pair 1 _tessrel_lib)
    if(TARGET ${_tessrel_target} AND EXISTS "${_tessrel_libdir}/${_tessrel_lib}")
      get_target_property(_tessrel_configs ${_tessrel_target} IMPORTED_CONFIGURATIONS)
      foreach(_tessrel_config IN LISTS _tessrel_configs)
        set_property(TARGET ${_tessrel_target} PROPERTY IMPORTED_IMPLIB_${_tessrel_config}
                     "${_tessrel_libdir}/${_tessrel_lib}")
      endforeach()
    endif()
  endforeach()
  unset(_tessrel_libdir)
  unset(_tessrel_pair)
  unset(_tessrel_target)
  unset(_tessrel_lib)
  unset(_tessrel_configs)
  unset(_tessrel_config)
endif()
