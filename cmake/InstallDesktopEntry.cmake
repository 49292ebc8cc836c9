# Run by `cmake --install` (make install, the package, the tarballs): writes
# the menu entry with the program where this install puts it, so that it
# starts from a menu whose PATH lacks that folder, and installs it.
# Set before: TAMBERLYX_DESKTOP_TEMPLATE, TAMBERLYX_PROGRAM_DIR (the program's folder, under the prefix
# unless absolute), TAMBERLYX_APPLICATIONS_DIR, and TAMBERLYX_DESKTOP_EXEC
# (the program as the Exec line names it, or empty for its full path).

# `argument` as the desktop entry's Exec line quotes one: % doubled; one with
# any other character than these in double quotes, with " ` $ and \
# escaped; then every backslash doubled, as the file's strings want.
function(tamberlyx_exec_argument argument result)
  string(REPLACE "%" "%%" quoted "${argument}")
  if(NOT quoted MATCHES "^[A-Za-z0-9/._+,=@:%-]+$")
    string(REGEX REPLACE "([\"`$\\])" "\\\\\\1" quoted "${quoted}")
    set(quoted "\"${quoted}\"")
  endif()
  string(REPLACE "\\" "\\\\" quoted "${quoted}")
  set(${result} "${quoted}" PARENT_SCOPE)
endfunction()

if(TAMBERLYX_DESKTOP_EXEC)
  set(program "${TAMBERLYX_DESKTOP_EXEC}")
elseif(IS_ABSOLUTE "${TAMBERLYX_PROGRAM_DIR}")
  set(program "${TAMBERLYX_PROGRAM_DIR}/tamberlyx")
else()
  set(program "${CMAKE_INSTALL_PREFIX}/${TAMBERLYX_PROGRAM_DIR}/tamberlyx")
endif()
# Started from a menu, the terminal window closes as the program ends: where
# it ends with a message (no game folder found, say), the window waits for
# Enter so that it can be read; after a save the program waits itself,
# below the lines that say what it saved. Quitting and Ctrl+C close it at once.
set(hold [[TAMBERLYX_HOLD_WINDOW=1 "$0"; s=$?; [ $s = 0 ] || [ $s = 130 ] || { echo; echo Press Enter to close this window.; read -r _; }; exit $s]])
tamberlyx_exec_argument("${hold}" hold)
tamberlyx_exec_argument("${program}" program)
set(TAMBERLYX_DESKTOP_EXEC "sh -c ${hold} ${program}")
if(IS_ABSOLUTE "${TAMBERLYX_APPLICATIONS_DIR}")
  set(entry "${TAMBERLYX_APPLICATIONS_DIR}/tamberlyx.desktop")
else()
  set(entry "${CMAKE_INSTALL_PREFIX}/${TAMBERLYX_APPLICATIONS_DIR}/tamberlyx.desktop")
endif()
# Written where it goes (nothing in the build folder, which the one who
# installs may not own), and listed as file(INSTALL) lists what it puts in place.
file(READ "${TAMBERLYX_DESKTOP_TEMPLATE}" template)
string(CONFIGURE "${template}" text @ONLY)
message(STATUS "Installing: $ENV{DESTDIR}${entry}")
file(WRITE "$ENV{DESTDIR}${entry}" "${text}")
file(CHMOD "$ENV{DESTDIR}${entry}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${entry}")
