# Puts what FindCurses found into one target, Tandrel::curses, that the
# kit's libraries link. The kit's build and its installed package both read
# this file, so an installed package names no paths of the machine that
# built it.
#
# Door programs take ncurses from its static archives where those are
# installed and link (TANDREL_STATIC_CURSES, ON unless set OFF): most doors
# run headless and never draw, yet a shared ncurses and tinfo give every
# door process relocated pages of its own (28 KB) and two more libraries to
# load. Linked in, only the parts used come along, as pages the doors
# share. Without the archives, the shared libraries are used.

include(CheckCXXSourceCompiles)
include(CMakePushCheckState)

# Sets `out` to the static archives of ncursesw (and tinfo, where it is a
# library of its own) when a program drawing as the sysop view does links
# with them; leaves it alone otherwise.
function(tandrel_static_curses out)
  get_filename_component(dir "${CURSES_NCURSES_LIBRARY}" DIRECTORY)
  find_library(TANDREL_NCURSESW_ARCHIVE NAMES libncursesw.a HINTS "${dir}")
  find_library(TANDREL_TINFO_ARCHIVE NAMES libtinfow.a libtinfo.a HINTS "${dir}")
  if(NOT TANDREL_NCURSESW_ARCHIVE)
    return()
  endif()
  set(archives "${TANDREL_NCURSESW_ARCHIVE}")
  if(TANDREL_TINFO_ARCHIVE)
    list(APPEND archives "${TANDREL_TINFO_ARCHIVE}")
  endif()
  cmake_push_check_state(RESET)
  set(CMAKE_REQUIRED_QUIET ON)
  set(CMAKE_REQUIRED_INCLUDES "${CURSES_INCLUDE_DIRS}")
  set(CMAKE_REQUIRED_LIBRARIES "${archives}")
  check_cxx_source_compiles([[
    #include <curses.h>
    #include <term.h>
    int main() {
        int error;
        setupterm("dumb", 1, &error);
        SCREEN* s = newterm("dumb", stdout, stdin);
        cchar_t c;
        wchar_t w[] = {L'x', 0};
        setcchar(&c, w, 0, 0, nullptr);
        mvadd_wch(0, 0, &c);
        return s && tigetstr("smcup") ? 0 : 1;
    }]] TANDREL_STATIC_CURSES_LINKS)
  cmake_pop_check_state()
  if(TANDREL_STATIC_CURSES_LINKS)
    set(${out} "${archives}" PARENT_SCOPE)
  endif()
endfunction()

if(NOT TARGET Tandrel::curses)
  if(NOT DEFINED TANDREL_STATIC_CURSES)
    set(TANDREL_STATIC_CURSES ON)
  endif()
  set(_tandrel_curses_libraries "${CURSES_LIBRARIES}")
  if(TANDREL_STATIC_CURSES)
    tandrel_static_curses(_tandrel_curses_libraries)
  endif()
  add_library(Tandrel::curses INTERFACE IMPORTED GLOBAL)
  set_target_properties(Tandrel::curses PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${CURSES_INCLUDE_DIRS}"
    INTERFACE_LINK_LIBRARIES "${_tandrel_curses_libraries}")
endif()
