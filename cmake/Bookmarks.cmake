# GTK's bookmarks: one place a line, "<file URI> <label>", in the user's
# gtk-3.0/bookmarks.

# The file, where GTK looks for it.
function(quarbo_bookmarks_file out)
  set(config "$ENV{XDG_CONFIG_HOME}")
  if(config STREQUAL "")
    set(config "$ENV{HOME}/.config")
  endif()
  set(${out} "${config}/gtk-3.0/bookmarks" PARENT_SCOPE)
endfunction()

# The line for a folder: its path as a file URI, every byte but the
# unreserved ones and the slashes written %XX, then the label.
function(quarbo_bookmark_line out folder)
  file(TO_CMAKE_PATH "${folder}" folder)
  string(HEX "${folder}" hex)
  string(LENGTH "${hex}" length)
  set(uri "file://")
  foreach(at RANGE 0 ${length} 2)
    if(at LESS length)
      string(SUBSTRING "${hex}" ${at} 2 byte)
      math(EXPR code "0x${byte}")
      set(character "")
      if(code LESS 128)
        string(ASCII ${code} character)
      endif()
      if(character MATCHES "^[A-Za-z0-9/._~-]$")
        string(APPEND uri "${character}")
      else()
        string(TOUPPER "${byte}" byte)
        string(APPEND uri "%${byte}")
      endif()
    endif()
  endforeach()
  set(${out} "${uri} Conversioni Quarbo" PARENT_SCOPE)
endfunction()
