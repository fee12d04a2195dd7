# The Debian package: `cpack --config <build>/CPackConfig.cmake` after a build, or
# scripts/package.sh for the release .deb (dist/orva3_<version>_<arch>.deb).
set(ORVA3_PACKAGE_MAINTAINER "The ORVA3 developers <orva3@users.noreply.github.com>"
    CACHE STRING "Maintainer field of the binary packages")
set(ORVA3_PACKAGE_HOMEPAGE "https://github.com/orva3/orva3" CACHE STRING "Homepage of the packages")

set(CPACK_PACKAGE_NAME orva3)
set(CPACK_PACKAGE_VENDOR "The ORVA3 developers")
set(CPACK_PACKAGE_CONTACT "${ORVA3_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "skinnable player for music, tracker modules and videos")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_THREADS 0)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # orva3_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ORVA3_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ORVA3_PACKAGE_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Libraries the program, its modules and plugins link come from dpkg-shlibdeps. What it runs or
# opens by name comes on top: the desktop database and MIME tools of the file-type
# registration, the icon theme its icons go into; the encoders and the sound server's mixer
# library are opened when present.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "desktop-file-utils, shared-mime-info, hicolor-icon-theme")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libmp3lame0, libvorbisenc2, libpulse0")
# The synopsis line is the summary above; this is the long description under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "ORVA3 plays MP3, Ogg Vorbis, WAV and WMA files, tracker modules (MOD, XM,
IT, S3M, MTM, UMX, MO3), audio CDs, internet radio and videos from one
small window whose looks come from skin packages with their own scripts.
.
It keeps named playlists, has an equalizer and effects with presets, a
converter and recorder, a data and audio disc burner, plugins for input
formats, visualisations, tags and add-ons, and takes media keys through
MPRIS.")

include(CPack)
