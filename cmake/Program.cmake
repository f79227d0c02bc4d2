# The program, in four files in one folder (bin/ of the build):
#   harkwell             the launcher: the hand-over to a running copy, else
#                        it loads and runs the program (no toolkit, no FFmpeg);
#   harkwell-program.so  the toolkit, the windows and every subsystem but the
#                        two below, loaded by the launcher;
#   harkwell-media.so    the decoding stack (FFmpeg, FluidSynth, the sound
#                        output, tempo, effects, recording, the player), loaded
#                        on a worker thread once the window shows;
#   harkwell-net.so      the HTTP client over libcurl, loaded on first use.
# Each shared module is made of its subsystems' object files, so every piece
# of state exists once; the two late modules resolve their calls into the
# program against the program module, which the launcher loads globally.
if(NOT HARKWELL_GUI)
  return()
endif()

find_package(wxWidgets 3.2 REQUIRED COMPONENTS core base)
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET GLOBAL gtk+-3.0)

set(HARKWELL_MEDIA_STACK_LIBRARIES
  harkwell_audio_dsp harkwell_audio_decode harkwell_audio_output harkwell_audio_effects harkwell_audio_tempo
  harkwell_audio_chain harkwell_audio_cycle harkwell_audio_recording harkwell_audio_engine
  harkwell_media harkwell_chapters harkwell_player)
set(HARKWELL_NET_BACKEND_LIBRARIES harkwell_net_curl)

# Adds the object files of `libraries` to `target` and links what they link
# from outside the project.
function(harkwell_add_parts target)
  foreach(library IN LISTS ARGN)
    if(NOT TARGET ${library})
      continue()
    endif()
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:${library}>)
    get_target_property(dependencies ${library} INTERFACE_LINK_LIBRARIES)
    foreach(dependency IN LISTS dependencies)
      # Project libraries come in as object files of their own; one may be
      # named inside a generator expression (the net client's backend).
      if(dependency AND NOT dependency MATCHES "harkwell_")
        target_link_libraries(${target} PRIVATE ${dependency})
      endif()
    endforeach()
  endforeach()
endfunction()

function(harkwell_program_part target file)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${file} PREFIX "" SUFFIX ".so"
                        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endfunction()

get_property(program_libraries GLOBAL PROPERTY HARKWELL_CORE_PARTS)
list(REMOVE_ITEM program_libraries ${HARKWELL_MEDIA_STACK_LIBRARIES} ${HARKWELL_NET_BACKEND_LIBRARIES})

# Window and dialog code lives beside its subsystem in files ending in _wx.cpp
# or _dialog.cpp and is compiled only into the program.
file(GLOB gui_sources CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/*/*_wx.cpp ${CMAKE_SOURCE_DIR}/src/*/*_dialog.cpp
  ${CMAKE_SOURCE_DIR}/src/*/*/*_wx.cpp ${CMAKE_SOURCE_DIR}/src/*/*/*_dialog.cpp)
# Dialogs of folders left out of a partial build (HARKWELL_ONLY) stay out too.
foreach(source IN LISTS gui_sources)
  file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR}/src ${source})
  string(REGEX MATCH "^[^/]+" folder ${relative})
  harkwell_folder_wanted(${folder} wanted)
  if(NOT wanted)
    list(REMOVE_ITEM gui_sources ${source})
  endif()
endforeach()

add_library(harkwell_program SHARED ${gui_sources})
harkwell_program_part(harkwell_program harkwell-program)
target_include_directories(harkwell_program PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_include_directories(harkwell_program SYSTEM PRIVATE ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(harkwell_program PRIVATE ${wxWidgets_DEFINITIONS})
target_compile_options(harkwell_program PRIVATE ${wxWidgets_CXX_FLAGS})
harkwell_add_parts(harkwell_program harkwell_core ${program_libraries})
target_link_libraries(harkwell_program PRIVATE ${wxWidgets_LIBRARIES} PkgConfig::GTK3)
harkwell_warnings(harkwell_program)

add_library(harkwell_media_stack MODULE)
harkwell_program_part(harkwell_media_stack harkwell-media)
harkwell_add_parts(harkwell_media_stack ${HARKWELL_MEDIA_STACK_LIBRARIES})

add_library(harkwell_net_backend MODULE)
harkwell_program_part(harkwell_net_backend harkwell-net)
harkwell_add_parts(harkwell_net_backend ${HARKWELL_NET_BACKEND_LIBRARIES})

# The launcher compiles the few sources it needs itself: linking a subsystem
# library would bring that library's dependencies into every start.
add_executable(harkwell
  ${CMAKE_SOURCE_DIR}/src/app/launcher.cpp
  ${CMAKE_SOURCE_DIR}/src/app/startup.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/executable_path.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/single_instance.cpp
  ${CMAKE_SOURCE_DIR}/src/playlist/local_path_kind.cpp
  ${CMAKE_SOURCE_DIR}/src/settings/atomic_file.cpp
  ${CMAKE_SOURCE_DIR}/src/settings/data_folder.cpp
  ${CMAKE_SOURCE_DIR}/src/settings/environment.cpp
  ${CMAKE_SOURCE_DIR}/src/settings/ini_file.cpp
  ${CMAKE_SOURCE_DIR}/src/settings/settings_text.cpp
  ${CMAKE_SOURCE_DIR}/src/support/utf8.cpp)
target_include_directories(harkwell PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(harkwell PRIVATE harkwell_version ${CMAKE_DL_LIBS} Threads::Threads)
harkwell_warnings(harkwell)
set_target_properties(harkwell PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
add_dependencies(harkwell harkwell_program harkwell_media_stack harkwell_net_backend)
# The readme command opens docs/readme.txt beside the program; the tray icon
# and file type registration take the icons from icons/hicolor beside it.
add_custom_command(TARGET harkwell POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/docs/readme.txt
          ${CMAKE_BINARY_DIR}/bin/docs/readme.txt
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/data/icons ${CMAKE_BINARY_DIR}/bin/icons)
