# Run at install time before anything is copied: notes which of the folders
# the install is about to fill do not exist yet, so that the uninstall removes
# those and only those. Expects QUARBO_INSTALL_DIRS (folders relative to the
# prefix) and QUARBO_FOLDERS_LIST (the file that collects the notes; earlier
# notes are kept, so installing twice still lets the uninstall tidy up).
set(prefix "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(created "")
if(EXISTS "${QUARBO_FOLDERS_LIST}")
  file(STRINGS "${QUARBO_FOLDERS_LIST}" created ENCODING UTF-8)
endif()
foreach(relative IN LISTS QUARBO_INSTALL_DIRS)
  # The prefix and each folder on the way down to the destination.
  set(folder "${prefix}")
  string(REPLACE "/" ";" steps "${relative}")
  foreach(step "" ${steps})
    if(NOT step STREQUAL "")
      set(folder "${folder}/${step}")
    endif()
    if(NOT IS_DIRECTORY "${folder}")
      list(APPEND created "${folder}")
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES created)
string(REPLACE ";" "\n" lines "${created}")
file(WRITE "${QUARBO_FOLDERS_LIST}" "${lines}\n")
