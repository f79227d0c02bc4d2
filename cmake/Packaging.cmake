# CPack: the Debian package (scripts/package.sh runs it and also makes the
# portable archive). Dependencies come from dpkg-shlibdeps over every ELF file
# of the package, the shared modules the launcher loads included; what the
# program finds at run time without linking it is recommended.
if(NOT TARGET harkwell)
  return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME harkwell)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keyboard-driven media player for screen reader users")
set(CPACK_PACKAGE_DESCRIPTION
    "Harkwell plays audio and video files, playlists, internet radio, podcasts and YouTube from the keyboard. Every key answers with a short spoken announcement through the screen reader.")
set(CPACK_PACKAGE_CONTACT "The Harkwell developers <harkwell@users.noreply.github.com>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://github.com/Brackenlee/Harkwell")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Private modules in /usr/lib/harkwell: no shlibs file to look them up in.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
# The speech server Orca and the program speak through; the opener of the
# readme and of web pages.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "speech-dispatcher, xdg-utils")
# The General MIDI SoundFont, yt-dlp for YouTube, libmpv for video (loaded
# when a video plays). The SOFA files of the 3D effect come with libmysofa1,
# which the computed dependencies already hold.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "timgm6mb-soundfont | fluid-soundfont-gm, yt-dlp, libmpv2 | libmpv1")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "orca")
include(CPack)
