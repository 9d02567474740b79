# Run at install time after the program is in place: the link in bin/ and the
# desktop entry, both made for the prefix actually used (`--prefix` included),
# and both added to the install manifest so that the uninstall removes them.
# Expects QUARBO_APP_DIR (relative to the prefix) and QUARBO_DESKTOP_TEMPLATE.
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")

set(link "${root}/bin/convertitore-quarbo")
message(STATUS "Installing: ${link}")
file(MAKE_DIRECTORY "${root}/bin")
file(REMOVE "${link}")
file(CREATE_LINK "../${QUARBO_APP_DIR}/convertitore-quarbo" "${link}" SYMBOLIC)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${link}")

# Exec= holds one quoted argument: inside the quotes ", `, $ and \ take a
# backslash; then the value as a whole escapes its backslashes again, and a
# literal % is written %%.
set(exec "${CMAKE_INSTALL_PREFIX}/bin/convertitore-quarbo")
foreach(special "\\" "\"" "`" "$")
  string(REPLACE "${special}" "\\${special}" exec "${exec}")
endforeach()
string(REPLACE "\\" "\\\\" exec "\"${exec}\"")
string(REPLACE "%" "%%" QUARBO_EXEC "${exec}")

set(entry "${root}/share/applications/convertitore-quarbo.desktop")
message(STATUS "Installing: ${entry}")
configure_file("${QUARBO_DESKTOP_TEMPLATE}" "${entry}" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${entry}")

# The results folder, so that the bookmark below leads somewhere from the
# start (the uninstall removes it again only while it is empty).
set(results "${root}/${QUARBO_APP_DIR}/Conversioni")
file(MAKE_DIRECTORY "${results}")

# The desktop's list of which program opens which type is a cache of the
# desktop entries' MimeType lines: without a refresh, "Apri con" never offers
# the program. The refresh lists the program for its types and chooses no
# default for any: that would be a line of mimeapps.list, the user's own file.
find_program(QUARBO_UPDATE_DESKTOP_DATABASE update-desktop-database)
if(QUARBO_UPDATE_DESKTOP_DATABASE)
  execute_process(COMMAND "${QUARBO_UPDATE_DESKTOP_DATABASE}" -q "${root}/share/applications")
endif()

# "Conversioni Quarbo" among the file manager's places (GTK's bookmarks, which
# GTK's file chooser and most file managers show), for the user who installs;
# not for a staged install (DESTDIR) for someone else's machine. The line is
# noted for the uninstall to take away again.
if("$ENV{DESTDIR}" STREQUAL "")
  include("${CMAKE_CURRENT_LIST_DIR}/Bookmarks.cmake")
  quarbo_bookmark_line(line "${CMAKE_INSTALL_PREFIX}/${QUARBO_APP_DIR}/Conversioni")
  quarbo_bookmarks_file(bookmarks)
  set(lines "")
  if(EXISTS "${bookmarks}")
    file(STRINGS "${bookmarks}" lines ENCODING UTF-8)
  endif()
  list(FIND lines "${line}" found)
  if(found EQUAL -1)
    get_filename_component(folder "${bookmarks}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    file(APPEND "${bookmarks}" "${line}\n")
  endif()
  file(WRITE "${QUARBO_BOOKMARK_NOTE}" "${line}\n")
endif()
