# Removes what the last install from this build folder put in place: the files
# and links of QUARBO_MANIFEST, the bookmark noted in QUARBO_BOOKMARK_NOTE,
# refreshes the desktop's list of programs by type, then removes those
# folders of QUARBO_FOLDERS_LIST that the installs created and that are
# empty now.
# Anything else stays, above all the Conversioni folder with the user's
# results next to the program.
if(NOT EXISTS "${QUARBO_MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: ${QUARBO_MANIFEST} does not exist.")
endif()

file(STRINGS "${QUARBO_MANIFEST}" installed ENCODING UTF-8)
set(applications "")
foreach(path IN LISTS installed)
  if(path MATCHES "/share/applications/[^/]*\\.desktop$")
    get_filename_component(applications "${path}" DIRECTORY)
  endif()
  # A link counts as itself, even when what it leads to is gone.
  if(IS_SYMLINK "${path}" OR (EXISTS "${path}" AND NOT IS_DIRECTORY "${path}"))
    message(STATUS "Removing: ${path}")
    file(REMOVE "${path}")
  endif()
endforeach()

file(REMOVE "${QUARBO_MANIFEST}")

# The bookmark's line, and only that line: the user's other places stay.
if(EXISTS "${QUARBO_BOOKMARK_NOTE}")
  include("${CMAKE_CURRENT_LIST_DIR}/Bookmarks.cmake")
  file(STRINGS "${QUARBO_BOOKMARK_NOTE}" noted ENCODING UTF-8)
  quarbo_bookmarks_file(bookmarks)
  if(EXISTS "${bookmarks}")
    file(STRINGS "${bookmarks}" lines ENCODING UTF-8)
    list(REMOVE_ITEM lines ${noted})
    string(REPLACE ";" "\n" kept "${lines}")
    if(kept STREQUAL "")
      file(WRITE "${bookmarks}" "")
    else()
      file(WRITE "${bookmarks}" "${kept}\n")
    endif()
  endif()
  file(REMOVE "${QUARBO_BOOKMARK_NOTE}")
endif()

# The refreshed list no longer offers the program. A list that offers nothing
# at all is the same as none, and goes, so that a folder of desktop entries
# is left as it was before the install.
find_program(QUARBO_UPDATE_DESKTOP_DATABASE update-desktop-database)
if(QUARBO_UPDATE_DESKTOP_DATABASE AND IS_DIRECTORY "${applications}")
  execute_process(COMMAND "${QUARBO_UPDATE_DESKTOP_DATABASE}" -q "${applications}")
  set(cache "${applications}/mimeinfo.cache")
  if(EXISTS "${cache}")
    file(STRINGS "${cache}" entries)
    if(entries STREQUAL "[MIME Cache]")
      file(REMOVE "${cache}")
    endif()
  endif()
endif()

if(EXISTS "${QUARBO_FOLDERS_LIST}")
  file(STRINGS "${QUARBO_FOLDERS_LIST}" folders ENCODING UTF-8)
  # Deepest first, so that a parent is empty by the time its turn comes.
  list(SORT folders ORDER DESCENDING)
  foreach(folder IN LISTS folders)
    if(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}")
      file(GLOB contents LIST_DIRECTORIES true "${folder}/*" "${folder}/.*")
      if(NOT contents)
        message(STATUS "Removing: ${folder}")
        file(REMOVE_RECURSE "${folder}")
      endif()
    endif()
  endforeach()
  file(REMOVE "${QUARBO_FOLDERS_LIST}")
endif()
