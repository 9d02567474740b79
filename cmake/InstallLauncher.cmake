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
