# `cmake --install`: the installed layout a package ships.
#   bin/harkwell                          the launcher
#   lib/harkwell/harkwell-*.so            the program's shared modules (the
#                                         launcher looks there from bin/)
#   share/doc/harkwell/                   the guide (the Help menu's Readme) and docs
#   share/applications/harkwell.desktop   the menu entry, opening the media types
#   share/icons/hicolor/                  PNG sizes and the SVG
#   share/metainfo/harkwell.metainfo.xml  AppStream metadata
#   share/man/man1/harkwell.1             the man page
if(NOT TARGET harkwell)
  return()
endif()

string(TIMESTAMP harkwell_today "%Y-%m-%d" UTC)
set(HARKWELL_RELEASE_DATE "${harkwell_today}" CACHE STRING "The release date the AppStream metadata names")

install(TARGETS harkwell RUNTIME DESTINATION bin)
install(TARGETS harkwell_program harkwell_media_stack harkwell_net_backend
        LIBRARY DESTINATION lib/harkwell)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION share/doc/harkwell)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION share/doc/harkwell RENAME copyright)
install(FILES ${CMAKE_SOURCE_DIR}/data/harkwell.desktop DESTINATION share/applications)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/icons/hicolor DESTINATION share/icons)

configure_file(${CMAKE_SOURCE_DIR}/data/harkwell.metainfo.xml ${CMAKE_BINARY_DIR}/data/harkwell.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/data/harkwell.metainfo.xml DESTINATION share/metainfo)
configure_file(${CMAKE_SOURCE_DIR}/data/harkwell.1 ${CMAKE_BINARY_DIR}/data/harkwell.1 @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/data/harkwell.1 DESTINATION share/man/man1)

# Below /usr the program knows it is installed by its path; elsewhere
# (/opt/harkwell, /usr/local is below /usr) a marker says so, or the copy
# would keep its settings in a folder its user cannot write.
install(CODE [[
  if(NOT CMAKE_INSTALL_PREFIX MATCHES "^/usr(/|$)")
    file(WRITE "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin/installed.txt"
         "This copy of Harkwell is installed: its settings live in the user's configuration folder.\n")
  endif()
]])
