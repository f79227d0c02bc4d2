# Warnings are errors in the making: every target of the project gets them all.
function(harkwell_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    -Wcast-align -Woverloaded-virtual -Wconversion -Wnull-dereference
    -Wformat=2 -Wimplicit-fallthrough)
endfunction()

# A subsystem library: harkwell_subsystem(NAME SOURCES... [LIBS ...])
function(harkwell_subsystem name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(harkwell_${name} STATIC ${ARG_SOURCES})
  target_include_directories(harkwell_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(harkwell_${name} PUBLIC ${ARG_LIBS} Threads::Threads)
  harkwell_warnings(harkwell_${name})
  set_property(GLOBAL APPEND PROPERTY HARKWELL_CORE_PARTS harkwell_${name})
endfunction()
