# Removes what the last install from this build folder put in place: the files
# and links of QUARBO_MANIFEST, then those folders of QUARBO_FOLDERS_LIST that
# the installs created and that are empty now. Anything else stays, above all
# the Conversioni folder with the user's results next to the program.
if(NOT EXISTS "${QUARBO_MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: ${QUARBO_MANIFEST} does not exist.")
endif()

file(STRINGS "${QUARBO_MANIFEST}" installed ENCODING UTF-8)
foreach(path IN LISTS installed)
  # A link counts as itself, even when what it leads to is gone.
  if(IS_SYMLINK "${path}" OR (EXISTS "${path}" AND NOT IS_DIRECTORY "${path}"))
    message(STATUS "Removing: ${path}")
    file(REMOVE "${path}")
  endif()
endforeach()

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
file(REMOVE "${QUARBO_MANIFEST}")
