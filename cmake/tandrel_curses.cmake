# Puts what FindCurses found into one target, Tandrel::curses, that the
# kit's libraries link. The kit's build and its installed package both read
# this file, so an installed package names no paths of the machine that
# built it.
if(NOT TARGET Tandrel::curses)
  add_library(Tandrel::curses INTERFACE IMPORTED GLOBAL)
  set_target_properties(Tandrel::curses PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${CURSES_INCLUDE_DIRS}"
    INTERFACE_LINK_LIBRARIES "${CURSES_LIBRARIES}")
endif()
