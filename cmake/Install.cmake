# SPDX-License-Identifier: GPL-3.0-or-later
# Installation (cmake --install) and the Debian package (cpack -G DEB).
#
#   games/zarn-start          prepares the player's start folder and starts the launcher there
#   games/trovel, bin/depak   links to the programs below
#   libexec/zarn-start/       ZARN_START, update, Trovel, Depak: the names the programs start
#                             each other by ("update" is too common a name for the PATH)
#   share/zarn-start/         the data files copied into each start folder
#   share/applications, share/metainfo, share/icons/hicolor, share/man, share/doc/zarn-start
include(GNUInstallDirs)

set(ZARN_PACKAGE zarn-start)
set(ZARN_GAMESDIR games)
set(ZARN_PROGDIR ${CMAKE_INSTALL_LIBEXECDIR}/${ZARN_PACKAGE})
set(ZARN_DATADIR ${CMAKE_INSTALL_DATADIR}/${ZARN_PACKAGE})
set(ZARN_APP_ID org.zarnstart.ZarnStart)
set(ZARN_TROVEL_ID org.zarnstart.Trovel)
set(pkg_src ${CMAKE_SOURCE_DIR}/packaging)
set(pkg_out ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${pkg_out}/links)

# --- programs ---
install(TARGETS ZARN_START update Trovel Depak RUNTIME DESTINATION ${ZARN_PROGDIR})

# The script and the links find the programs relative to their own folder, so an unpacked
# package works wherever it lies.
file(RELATIVE_PATH ZARN_REL_PROGDIR /${ZARN_GAMESDIR} /${ZARN_PROGDIR})
file(RELATIVE_PATH ZARN_REL_DATADIR /${ZARN_GAMESDIR} /${ZARN_DATADIR})
configure_file(${pkg_src}/zarn-start.in ${pkg_out}/zarn-start @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(PROGRAMS ${pkg_out}/zarn-start DESTINATION ${ZARN_GAMESDIR})
foreach(link "${ZARN_GAMESDIR};trovel;Trovel" "${CMAKE_INSTALL_BINDIR};depak;Depak")
  list(GET link 0 dir)
  list(GET link 1 name)
  list(GET link 2 prog)
  file(RELATIVE_PATH target /${dir} /${ZARN_PROGDIR}/${prog})
  file(CREATE_LINK ${target} ${pkg_out}/links/${name} SYMBOLIC)
  install(FILES ${pkg_out}/links/${name} DESTINATION ${dir})
endforeach()

# --- data ---
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/ DESTINATION ${ZARN_DATADIR})

# --- desktop entries, metainfo, icons ---
# The entries start the programs by their full path, which is known only when installing: a
# desktop session's PATH need not hold the games folder.
install(CODE "
  set(ZARN_EXEC_DIR \"\${CMAKE_INSTALL_PREFIX}/${ZARN_GAMESDIR}\")
  foreach(id ${ZARN_APP_ID} ${ZARN_TROVEL_ID})
    set(out \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/\${id}.desktop\")
    message(STATUS \"Installing: \${out}\")
    configure_file(\"${pkg_src}/\${id}.desktop.in\" \"\${out}\" @ONLY)
  endforeach()")
# AppStream takes screenshots from the web only: the address where docs/launcher-demo.png is
# published. Without one the metainfo names no screenshot.
set(ZARN_SCREENSHOT_URL "" CACHE STRING "Web address of the launcher's screenshot for the AppStream metainfo")
set(ZARN_SCREENSHOTS "")
if(ZARN_SCREENSHOT_URL)
  string(CONCAT ZARN_SCREENSHOTS
    "  <screenshots>\n"
    "    <screenshot type=\"default\">\n"
    "      <caption>The launcher watching a server that waits for players</caption>\n"
    "      <image>${ZARN_SCREENSHOT_URL}</image>\n"
    "    </screenshot>\n"
    "  </screenshots>\n")
endif()
configure_file(${pkg_src}/${ZARN_APP_ID}.metainfo.xml.in ${pkg_out}/${ZARN_APP_ID}.metainfo.xml @ONLY)
install(FILES ${pkg_out}/${ZARN_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Icons are drawn at each size by the script that draws the tray icons (the green disc, and
# the yellow one with a magnifier for Trovel) rather than scaled up from 32 pixels.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(ZARN_ICON_SIZES 16 22 24 32 48 64 128 256)
set(draw_icons ${CMAKE_SOURCE_DIR}/scripts/make-trayicons.py)
set(icon_files)
foreach(size ${ZARN_ICON_SIZES})
  foreach(pair "${ZARN_APP_ID};launcher" "${ZARN_TROVEL_ID};trovel")
    list(GET pair 0 id)
    list(GET pair 1 kind)
    set(out ${pkg_out}/icons/${size}x${size}/apps/${id}.png)
    add_custom_command(OUTPUT ${out}
      COMMAND ${Python3_EXECUTABLE} ${draw_icons} --png ${size} ${kind} ${out}
      DEPENDS ${draw_icons}
      COMMENT "Icon ${id} ${size}x${size}" VERBATIM)
    list(APPEND icon_files ${out})
  endforeach()
endforeach()
add_custom_target(zarn_icons ALL DEPENDS ${icon_files})
install(DIRECTORY ${pkg_out}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)

# --- manuals (games in section 6), changelog, copyright ---
set(doc_files)
foreach(page zarn-start.6 trovel.6 depak.1)
  string(REGEX REPLACE ".*\\." "" section ${page})
  set(out ${pkg_out}/man/${page}.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E copy ${pkg_src}/man/${page} ${pkg_out}/man/${page}
    COMMAND gzip -9nf ${pkg_out}/man/${page}
    DEPENDS ${pkg_src}/man/${page} VERBATIM)
  list(APPEND doc_files ${out})
  install(FILES ${out} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
set(out ${pkg_out}/changelog.gz)
add_custom_command(OUTPUT ${out}
  COMMAND ${CMAKE_COMMAND} -E copy ${pkg_src}/changelog ${pkg_out}/changelog
  COMMAND gzip -9nf ${pkg_out}/changelog
  DEPENDS ${pkg_src}/changelog VERBATIM)
list(APPEND doc_files ${out})
add_custom_target(zarn_docs ALL DEPENDS ${doc_files})
install(FILES ${out} ${pkg_src}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${ZARN_PACKAGE})

# --- the Debian package ---
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${ZARN_PACKAGE})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Zarn-Start developers")
set(CPACK_PACKAGE_CONTACT "Zarn-Start developers <zarn-start@users.noreply.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "launcher and tools for Operation Flashpoint under Wine")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${pkg_src}/description.txt)
# Install with DESTDIR, so that CMAKE_INSTALL_PREFIX is /usr while installing (desktop entries).
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the programs start or need at run time besides the libraries they link: libcurl, ALSA,
# libunarr and libarchive, which they load with dlopen (so no binary names them), xdg-open for
# folders and documents, the fonts the windows are laid out for; Wine runs the game, but Depak
# and Trovel are of use without it. (libcrypto comes with the updater, which links it.)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libcurl4, libasound2, libunarr1, libarchive13, xdg-utils, fonts-liberation2 | fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "wine")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
