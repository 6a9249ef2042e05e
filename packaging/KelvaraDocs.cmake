# The documents that go with the programs, made at configure and build time.
#
# kelvara_write_copyright(<output file>)
#   Writes the copyright file in Debian's machine-readable format from
#   packaging/copyright.in and LICENSE. LICENSE holds the year, the holder and
#   the licence text, once; copyright.in holds the notices of the other
#   projects' work that the programs and the page carry. The Debian package
#   installs the result, and the page shows it in its help.
#
# kelvara_gzip(<target> <file>...)
#   Compresses each <file> (absolute, in the build tree) into <file>.gz with
#   `gzip -9n`: no name and no time stamp in the header, so the same input
#   always gives the same bytes. <target> builds them all.

function(kelvara_write_copyright out)
  set(root ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/..)
  set(license_file ${root}/LICENSE)
  set(template ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/copyright.in)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${license_file} ${template})

  file(READ ${license_file} license)
  string(REPLACE "\r\n" "\n" license "${license}")
  if(NOT license MATCHES "^MIT License\n\nCopyright \\(c\\) ([^\n]+)\n\n(.+[^\n])\n*$")
    message(FATAL_ERROR "${license_file}: expected 'MIT License', a blank line, "
                        "'Copyright (c) YEAR HOLDER', a blank line and the licence text")
  endif()
  set(KELVARA_COPYRIGHT "${CMAKE_MATCH_1}")
  # A field's continuation lines start with a space; an empty line is " .".
  string(REPLACE "\n\n" "\n.\n" text "${CMAKE_MATCH_2}")
  string(REPLACE "\n" "\n " text "${text}")
  set(KELVARA_LICENSE_TEXT " ${text}")
  configure_file(${template} ${out} @ONLY)
endfunction()

function(kelvara_gzip target)
  find_program(KELVARA_GZIP gzip REQUIRED)
  set(outputs)
  foreach(file IN LISTS ARGN)
    get_filename_component(dir ${file} DIRECTORY)
    get_filename_component(name ${file} NAME)
    add_custom_command(
      OUTPUT ${file}.gz
      COMMAND ${KELVARA_GZIP} -9n --force --keep ${name}
      # gzip gives the .gz its input's time; the build wants it newer.
      COMMAND ${CMAKE_COMMAND} -E touch ${name}.gz
      DEPENDS ${file}
      WORKING_DIRECTORY ${dir}
      COMMENT "Compressing ${name}"
      VERBATIM)
    list(APPEND outputs ${file}.gz)
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${outputs})
endfunction()
