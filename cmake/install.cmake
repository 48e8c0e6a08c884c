# `cmake --install` and the Debian package (`make package`). The programs
# look for their companions in the folders they run in, as in the build
# folder, so the installed layout keeps those folders together:
#   bin/orvisto                 the launcher: runs everything from a run
#                               folder of the user's own (scripts/orvisto)
#   libexec/orvisto/            the programs, the viewer `main` among them,
#                               flash-board, and board/, a link to
#                               lib/orvisto/board (--mcu and orvisto-board-sim
#                               load the firmware from board/ beside them)
#   lib/orvisto/board/          the firmware, an AVR binary, and the rule the
#                               simulated boards apply
#   share/orvisto/              "Stock SFML", its font a link to Liberation
#                               Sans (fonts-liberation), and the face cascade
#   lib/udev/rules.d/           the board's udev rule
#   share/doc/orvisto/          copyright (each bundled file, its authors and
#                               licence) and changelog.Debian.gz
#   share/man/man1/orvisto.1.gz the launcher's manual page
#   share/lintian/overrides/    the reasons for the lintian tags that do not
#                               apply (the firmware is an AVR binary)
# The test infrastructure (orvisto-webcam and its library) stays out, and a
# build without the board (ORVISTO_BOARD=OFF) has no firmware, no
# orvisto-board-sim and no flash-board to install.
set(ORVISTO_PROGRAMS_DIR libexec/orvisto)
set(ORVISTO_SHARED_DIR share/orvisto)
set(ORVISTO_FIRMWARE_DIR lib/orvisto/board)
set(ORVISTO_UDEV_RULES_DIR lib/udev/rules.d)
set(board_rule ${PROJECT_SOURCE_DIR}/Board/99-orvisto-board.rules)
# The doctor of an installed copy finds its prefix from where it runs, and
# names the installed rule file in its advice.
if(TARGET orvisto_doctor)
  target_compile_definitions(orvisto_doctor PRIVATE ORVISTO_PROGRAMS_DIR="${ORVISTO_PROGRAMS_DIR}"
    ORVISTO_UDEV_RULES_DIR="${ORVISTO_UDEV_RULES_DIR}")
endif()

set(programs Orvisto orvisto-sim orvisto-tune orvisto-follow main)
if(TARGET orvisto-board-sim)
  list(APPEND programs orvisto-board-sim)
endif()
if(TARGET orvisto-doctor)
  list(APPEND programs orvisto-doctor)
endif()
install(TARGETS ${programs} RUNTIME DESTINATION ${ORVISTO_PROGRAMS_DIR})
# An install that strips (the package's does) also drops .comment, as
# dh_strip does: strip leaves the compilers' notes there, which no program
# needs.
set(program_files)
foreach(program ${programs})
  list(APPEND program_files "$<TARGET_FILE_NAME:${program}>")
endforeach()
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(program ${program_files})
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${ORVISTO_PROGRAMS_DIR}/\${program}\"
        COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()
")
if(ORVISTO_BOARD)
  install(PROGRAMS ${PROJECT_SOURCE_DIR}/scripts/flash-board DESTINATION ${ORVISTO_PROGRAMS_DIR})
endif()
install(PROGRAMS ${PROJECT_SOURCE_DIR}/scripts/orvisto DESTINATION bin)

# Installs a symbolic link at `link`, a path under the prefix, to `target`.
function(orvisto_install_link link target)
  install(CODE "
    set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${link}\")
    message(STATUS \"Installing: \${link} -> ${target}\")
    file(REMOVE_RECURSE \"\${link}\")
    file(CREATE_LINK \"${target}\" \"\${link}\" SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${link}\")
  ")
endfunction()

install(FILES "${ORVISTO_ASSETS}/button.png" "${ORVISTO_ASSETS}/Aye Sir.ogg"
  DESTINATION "${ORVISTO_SHARED_DIR}/Stock SFML")
# The panel's font is Debian's own Liberation Sans (fonts-liberation, a
# dependency), under the name the panel loads.
orvisto_install_link("${ORVISTO_SHARED_DIR}/Stock SFML/arial.ttf" ${ORVISTO_FONT})
install(FILES ${CMAKE_BINARY_DIR}/haarcascade_frontalface_alt.xml DESTINATION ${ORVISTO_SHARED_DIR})
install(FILES ${board_rule} DESTINATION ${ORVISTO_UDEV_RULES_DIR})

if(ORVISTO_BOARD)
  install(FILES ${CMAKE_BINARY_DIR}/board/orvisto-board.elf ${CMAKE_BINARY_DIR}/board/orvisto-board.hex
    ${board_rule} DESTINATION ${ORVISTO_FIRMWARE_DIR})
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/lintian-overrides
    DESTINATION share/lintian/overrides RENAME orvisto)
  # Relative, so that the installation can move (DESTDIR, the package's staging).
  file(RELATIVE_PATH board_link_target /${ORVISTO_PROGRAMS_DIR} /${ORVISTO_FIRMWARE_DIR})
  orvisto_install_link(${ORVISTO_PROGRAMS_DIR}/board ${board_link_target})
endif()

# The package's papers. Whoever builds the package for others to install
# names themselves as its Maintainer, as dch does, from DEBFULLNAME and
# DEBEMAIL; the default is a placeholder address that lintian accepts.
set(ORVISTO_VERSION 0.1.0)
set(ORVISTO_DEBIAN_VERSION ${ORVISTO_VERSION}-1)
if(DEFINED ENV{DEBEMAIL} AND NOT "$ENV{DEBEMAIL}" STREQUAL "")
  set(maintainer_default "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
  string(STRIP "${maintainer_default}" maintainer_default)
else()
  set(maintainer_default "Orvisto developers <orvisto@example.org>")
endif()
set(ORVISTO_MAINTAINER "${maintainer_default}" CACHE STRING
  "The Debian package's Maintainer and changelog signature, \"Name <address>\"")

set(papers ${CMAKE_BINARY_DIR}/papers)
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${papers}/changelog.Debian @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/orvisto.1 ${papers}/orvisto.1 @ONLY)
# Compressed as Debian ships them: best compression, no time stamp.
add_custom_command(
  OUTPUT ${papers}/changelog.Debian.gz ${papers}/orvisto.1.gz
  COMMAND gzip -9nkf changelog.Debian orvisto.1
  DEPENDS ${papers}/changelog.Debian ${papers}/orvisto.1
  WORKING_DIRECTORY ${papers}
  COMMENT "Compressing the changelog and the manual page"
  VERBATIM)
add_custom_target(papers ALL DEPENDS ${papers}/changelog.Debian.gz ${papers}/orvisto.1.gz)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${papers}/changelog.Debian.gz
  DESTINATION share/doc/orvisto)
install(FILES ${papers}/orvisto.1.gz DESTINATION share/man/man1)

# The Debian package, for Debian 12: the runtime libraries the programs
# link (the package tests check the list against dpkg-shlibdeps).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvisto)
set(CPACK_PACKAGE_VERSION ${ORVISTO_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_PACKAGE_CONTACT "${ORVISTO_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "camera-driven pan-tilt colour tracker")
set(CPACK_PACKAGE_DESCRIPTION "Orvisto follows a yellow target with a camera on a two-servo mount
driven by an Arduino-class motor board. With it come a simulator of the
mount, a second tracker that centres the target across the camera's delay
and learns how the mount is wired, a colour band tuner, the board's
firmware and its simulator, and a small image viewer. Start it with
`orvisto`.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(orvisto_depends
  "libc6 (>= 2.35)" "libgcc-s1 (>= 3.4)" "libstdc++6 (>= 12)"
  "libopencv-core406 (>= 4.6.0+dfsg)" "libopencv-imgproc406 (>= 4.6.0+dfsg)"
  "libopencv-imgcodecs406 (>= 4.6.0+dfsg)" "libopencv-videoio406 (>= 4.6.0+dfsg)"
  "libopencv-highgui406 (>= 4.6.0+dfsg)" "libopencv-objdetect406 (>= 4.6.0+dfsg)"
  libsfml-graphics2.5 libsfml-window2.5 libsfml-system2.5 libsfml-audio2.5
  "libopenal1 (>= 1.14)" "libturbojpeg0 (>= 1:2.0.2)" libx11-6)
if(ORVISTO_BOARD)
  list(APPEND orvisto_depends "libsimavr2 (>= 1.6)")
endif()
if(ORVISTO_SANITIZE)
  # The sanitizers' runtimes; and GCC links sanitized programs without
  # --as-needed, so that they also load the modules objdetect builds on.
  list(APPEND orvisto_depends libasan8 libubsan1
    libopencv-calib3d406 libopencv-dnn406 libopencv-features2d406 libopencv-flann406)
endif()
# What the launcher's commands run besides the programs: a virtual display
# for the simulator on a machine without one (xvfb-run needs xauth), and
# the flashing tool. Real dependencies, so that the package installs whole
# with --no-install-recommends, which leaves out the desktop that the
# libraries' own recommendations would bring.
list(APPEND orvisto_depends xvfb xauth)
# The panel's font, which "Stock SFML" links to.
list(APPEND orvisto_depends fonts-liberation)
if(ORVISTO_BOARD)
  list(APPEND orvisto_depends avrdude)
endif()
string(REPLACE ";" ", " CPACK_DEBIAN_PACKAGE_DEPENDS "${orvisto_depends}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${PROJECT_SOURCE_DIR}/cmake/debian/postinst ${PROJECT_SOURCE_DIR}/cmake/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# In the package, the links within /usr relative, as dh_link makes them.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian/relative_links.cmake)
include(CPack)
