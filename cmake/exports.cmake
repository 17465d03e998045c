# SPDX-License-Identifier: MIT
# Reads the one export table (src/exports/tessrel.def) and writes what the
# other builds and tests derive from it:
#   tessrel.map   the ELF version script: every name global, the rest local
#   exports.txt   "name ordinal [target]" per export, for the export tests
#   libtessrel<major>.symbols   the Debian symbols file, which a test holds
#                 packaging/debian/ to
# Every export has been there since the first release, whose version the
# symbols file gives as each name's minimum.
set(TESSREL_SYMBOLS_SINCE 1.0.0)
function(tessrel_generate_exports def_file out_dir)
  file(STRINGS "${def_file}" lines)
  set(map "{\n  global:\n")
  set(table "")
  set(names "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]+([A-Za-z_0-9]+)( = ([A-Za-z_0-9]+))? @([0-9]+)")
      string(APPEND map "    ${CMAKE_MATCH_1};\n")
      string(APPEND table "${CMAKE_MATCH_1} ${CMAKE_MATCH_4} ${CMAKE_MATCH_3}\n")
      list(APPEND names ${CMAKE_MATCH_1})
    endif()
  endforeach()
  string(APPEND map "  local: *;\n};\n")
  file(CONFIGURE OUTPUT "${out_dir}/tessrel.map" CONTENT "${map}")
  file(CONFIGURE OUTPUT "${out_dir}/exports.txt" CONTENT "${table}")
  tessrel_write_symbols("${out_dir}" libtessrel libtessrel ${names})
endfunction()

# tessrel_write_symbols(<out dir> <library> <package stem> <name>...): the
# Debian symbols file <package stem><major>.symbols of <library>.so.<major>.
function(tessrel_write_symbols out_dir library stem)
  set(major ${PROJECT_VERSION_MAJOR})
  set(symbols "${library}.so.${major} ${stem}${major} #MINVER#\n* Build-Depends-Package: libtessrel-dev\n")
  set(names ${ARGN})
  list(SORT names)
  foreach(name IN LISTS names)
    string(APPEND symbols " ${name}@Base ${TESSREL_SYMBOLS_SINCE}\n")
  endforeach()
  file(CONFIGURE OUTPUT "${out_dir}/${stem}${major}.symbols" CONTENT "${symbols}")
endfunction()
