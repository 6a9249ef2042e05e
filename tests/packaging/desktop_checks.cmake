# Checks shared by the install and package tests: the files a desktop needs
# from Kelvara, found under an installed root, validated by Debian's tools.
#
# kelvara_require_tool(<var> <program> <debian package>)
# kelvara_check_desktop_files(<root> <prefix below root> <app id> <short version>)
# kelvara_make_deb(<out var> <cpack> <build dir> <work dir> <short version>)
# kelvara_check_gzip_header(<file>)
# kelvara_check_man_pages(<share/man folder> <page>...)

function(kelvara_require_tool var program package)
  find_program(${var} ${program} NO_CACHE)
  if(NOT ${var})
    message(FATAL_ERROR "${program} is missing: install the Debian package ${package} "
                        "(scripts/ensure-deps.sh test does)")
  endif()
  set(${var} "${${var}}" PARENT_SCOPE)
endfunction()

# Fails unless <file> is a PNG picture of <size> x <size> pixels.
function(kelvara_check_png file size)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "missing: ${file}")
  endif()
  file(READ "${file}" head LIMIT 24 HEX)
  string(SUBSTRING "${head}" 0 16 signature)
  if(NOT signature STREQUAL "89504e470d0a1a0a")
    message(FATAL_ERROR "${file} is not a PNG picture")
  endif()
  string(SUBSTRING "${head}" 32 8 width_hex)
  string(SUBSTRING "${head}" 40 8 height_hex)
  math(EXPR width "0x${width_hex}")
  math(EXPR height "0x${height_hex}")
  if(NOT width EQUAL size OR NOT height EQUAL size)
    message(FATAL_ERROR "${file} is ${width} x ${height} pixels, expected ${size} x ${size}")
  endif()
endfunction()

# Runs a command; fails with its output unless it exits 0. The combined
# output is returned in <out_var>.
function(kelvara_run out_var)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE out ERROR_VARIABLE out
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " cmd)
    message(FATAL_ERROR "'${cmd}' failed (${status}):\n${out}")
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

function(kelvara_check_desktop_files root prefix app_id version)
  kelvara_require_tool(desktop_file_validate desktop-file-validate desktop-file-utils)
  kelvara_require_tool(appstreamcli appstreamcli appstream)

  set(usr "${root}${prefix}")
  set(desktop "${usr}/share/applications/${app_id}.desktop")
  set(metainfo "${usr}/share/metainfo/${app_id}.metainfo.xml")
  foreach(f "${usr}/bin/kelvara" "${usr}/bin/kelvara-report" "${desktop}" "${metainfo}")
    if(NOT EXISTS "${f}")
      message(FATAL_ERROR "missing: ${f}")
    endif()
  endforeach()

  # The icon: a PNG of the right size for every size, and the scalable SVG.
  foreach(size 16 22 24 32 48 64 128 256)
    kelvara_check_png("${usr}/share/icons/hicolor/${size}x${size}/apps/kelvara.png" ${size})
  endforeach()
  set(svg "${usr}/share/icons/hicolor/scalable/apps/kelvara.svg")
  if(NOT EXISTS "${svg}")
    message(FATAL_ERROR "missing: ${svg}")
  endif()
  file(READ "${svg}" svg_text)
  if(NOT svg_text MATCHES "<svg[ \t\r\n]")
    message(FATAL_ERROR "${svg} is not an SVG picture")
  endif()

  # The menu entry. desktop-file-validate exits 0 on hints and warnings
  # alike, so its output is read too: the one hint allowed is that the entry
  # is listed under both Education and Science, which is wanted.
  kelvara_run(out "${desktop_file_validate}" "${desktop}")
  string(REGEX REPLACE "[^\n]*: hint: value \"Education;Science;MedicalSoftware;\" for key \"Categories\"[^\n]*more than one main category[^\n]*" "" rest "${out}")
  string(STRIP "${rest}" rest)
  if(NOT rest STREQUAL "")
    message(FATAL_ERROR "desktop-file-validate ${desktop}:\n${out}")
  endif()

  # Each key of the entry on a line of its own, between line ends.
  file(READ "${desktop}" entry)
  string(PREPEND entry "\n")
  foreach(want "Type=Application" "Name=Kelvara" "Exec=kelvara" "Icon=kelvara"
               "Terminal=false" "Categories=Education;Science;MedicalSoftware;")
    string(FIND "${entry}" "\n${want}\n" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${desktop} lacks the line ${want}")
    endif()
  endforeach()
  foreach(key GenericName Comment)
    if(NOT entry MATCHES "\n${key}=[^\n]")
      message(FATAL_ERROR "${desktop} has no ${key}")
    endif()
  endforeach()
  if(entry MATCHES "\nMimeType=")
    message(FATAL_ERROR "${desktop} declares file types, but Kelvara opens no files")
  endif()

  # The software-centre entry, alone and together with the menu entry it
  # launches. The strict mode fails on every issue but the pedantic ones.
  # One issue is lowered: the id's domain, kelvara.localhost, is a reserved
  # name rather than a registered one, which the validator cannot know.
  set(lowered --override=cid-maybe-not-rdns=pedantic)
  kelvara_run(out "${appstreamcli}" validate --no-net --strict ${lowered} "${metainfo}")
  kelvara_run(out "${appstreamcli}" validate-tree --no-net --strict ${lowered} "${root}")

  file(READ "${metainfo}" xml)
  if(NOT xml MATCHES "<id>${app_id}</id>")
    message(FATAL_ERROR "${metainfo} does not have the id ${app_id}")
  endif()
  if(NOT xml MATCHES "<launchable type=\"desktop-id\">${app_id}.desktop</launchable>")
    message(FATAL_ERROR "${metainfo} does not launch ${app_id}.desktop")
  endif()
  # The newest release comes first and must be this version.
  if(NOT xml MATCHES "<release version=\"([^\"]*)\" date=\"[0-9]+-[0-9]+-[0-9]+\"")
    message(FATAL_ERROR "${metainfo} names no dated release")
  endif()
  if(NOT CMAKE_MATCH_1 STREQUAL version)
    message(FATAL_ERROR "${metainfo}: the newest release is ${CMAKE_MATCH_1}, "
                        "the program is ${version}")
  endif()
  if(NOT xml MATCHES "<screenshot type=\"default\">.*<image[^>]*>https://[^<]+</image>")
    message(FATAL_ERROR "${metainfo} has no default screenshot")
  endif()
endfunction()

# Builds the Debian package of <build dir> with CPack into <work dir> (emptied
# first) and returns its path.
function(kelvara_make_deb out_var cpack build_dir work_dir version)
  kelvara_require_tool(dpkg dpkg dpkg)
  # Without dpkg-shlibdeps CPack cannot work out the Depends line.
  kelvara_require_tool(dpkg_shlibdeps dpkg-shlibdeps dpkg-dev)
  file(REMOVE_RECURSE "${work_dir}")
  file(MAKE_DIRECTORY "${work_dir}")
  kelvara_run(out "${cpack}" -G DEB --config "${build_dir}/CPackConfig.cmake" -B "${work_dir}")
  kelvara_run(arch "${dpkg}" --print-architecture)
  string(STRIP "${arch}" arch)
  set(deb "${work_dir}/kelvara_${version}_${arch}.deb")
  if(NOT EXISTS "${deb}")
    file(GLOB made "${work_dir}/*.deb")
    message(FATAL_ERROR "no ${deb}; CPack made: ${made}\n${out}")
  endif()
  set(${out_var} "${deb}" PARENT_SCOPE)
endfunction()

# Fails unless <file> is gzip data whose header stores neither the original
# name nor a time stamp (what `gzip -n` writes, so that a rebuild gives the
# same bytes).
function(kelvara_check_gzip_header file)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "missing: ${file}")
  endif()
  file(READ "${file}" head LIMIT 8 HEX)
  string(SUBSTRING "${head}" 0 6 magic)     # 1f 8b, then 08 for deflate
  string(SUBSTRING "${head}" 6 2 flags)     # bit 3: a name follows
  string(SUBSTRING "${head}" 8 8 mtime)
  if(NOT magic STREQUAL "1f8b08")
    message(FATAL_ERROR "${file} is not gzip data")
  endif()
  math(EXPR name_flag "0x${flags} & 8")
  if(NOT name_flag EQUAL 0 OR NOT mtime STREQUAL "00000000")
    message(FATAL_ERROR "${file} stores its name or time (flags ${flags}, time ${mtime}): "
                        "compress with gzip -n")
  endif()
endfunction()

# The manual pages under <share/man folder>: compressed as Debian wants them,
# and found by name by man, as after installing (the folder given with -M
# instead of the system's).
function(kelvara_check_man_pages man_dir)
  kelvara_require_tool(man man man-db)
  foreach(page ${ARGN})
    set(file "${man_dir}/man1/${page}.1.gz")
    kelvara_check_gzip_header("${file}")
    if(EXISTS "${man_dir}/man1/${page}.1")
      message(FATAL_ERROR "${man_dir}/man1/${page}.1 is installed uncompressed")
    endif()
    execute_process(COMMAND "${man}" -M "${man_dir}" 1 ${page}
                    OUTPUT_VARIABLE text ERROR_VARIABLE errors RESULT_VARIABLE status)
    string(TOUPPER "${page}" upper)
    if(NOT status EQUAL 0 OR NOT errors STREQUAL ""
       OR NOT text MATCHES "^${upper}\\(1\\)[^\n]*\n+NAME\n +${page} ")
      message(FATAL_ERROR "man -M ${man_dir} 1 ${page} exited ${status}:\n${errors}${text}")
    endif()
  endforeach()
endfunction()
