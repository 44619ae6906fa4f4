# The Debian package, made by CPack from the normal build (scripts/package):
#   /usr/lib/kiosk/       the kiosk, the banner beside it, the session's client, kiosk.ini -> /etc
#   /usr/bin/             kiosk-passcode, kiosk-check
#   /usr/share/kiosk/     the sample deployment's content, the default ContentDir
#   /etc/kiosk/kiosk.ini  the settings (a conffile: an upgrade never overwrites an edited one)
#   /lib/systemd/system/kiosk.service, the polkit rule for the shutdown code
set(KIOSK_PKG_DIR ${CMAKE_CURRENT_LIST_DIR})
set(KIOSK_LIB_DIR lib/kiosk)
set(KIOSK_CONTENT_DIR /usr/share/kiosk/content)

install(TARGETS kiosk RUNTIME DESTINATION ${KIOSK_LIB_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/deploy/循环播放.swf DESTINATION ${KIOSK_LIB_DIR})
# The banner's Flash player (Ruffle, fetched by scripts/fetch-ruffle), its runtime only; its
# licences go into the package's copyright file.
install(DIRECTORY ${KIOSK_FLASH_PLAYER_DIR}/ DESTINATION ${KIOSK_LIB_DIR}/ruffle
        FILES_MATCHING PATTERN "*.js" PATTERN "*.wasm")
install(CODE "set(KIOSK_FLASH_PLAYER_DIR \"${KIOSK_FLASH_PLAYER_DIR}\")")
install(CODE [[
  set(dir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/doc/kiosk")
  file(MAKE_DIRECTORY "${dir}")
  # Licence texts as the copyright format has them: indented, an empty line as " .".
  foreach(name mit apache)
    string(TOUPPER ${name} upper)
    file(READ "${KIOSK_FLASH_PLAYER_DIR}/LICENSE_${upper}" text)
    string(STRIP "${text}" text)
    string(REPLACE "\n" "\n " text " ${text}")
    string(REGEX REPLACE "\n [ \t]*\n" "\n .\n" text "${text}")
    string(REGEX REPLACE "\n [ \t]*\n" "\n .\n" text "${text}")
    set(${name} "${text}\n")
  endforeach()
  file(WRITE "${dir}/copyright"
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: kiosk

Files: *
Copyright: District office
License: proprietary

Files: usr/lib/kiosk/ruffle/*
Copyright: 2018 Ruffle LLC <ruffle@ruffle.rs> and Ruffle contributors
License: MIT or Apache-2.0
Comment: The Flash player that plays the main menu's banner (npm package
 @ruffle-rs/ruffle 0.6.0). Either licence may be chosen;
 both texts follow.

License: MIT
${mit}
License: Apache-2.0
${apache}")
]])
install(PROGRAMS ${KIOSK_PKG_DIR}/kiosk-session DESTINATION ${KIOSK_LIB_DIR})
install(TARGETS kiosk-passcode kiosk-check RUNTIME DESTINATION bin)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/deploy/content/ DESTINATION share/kiosk/content)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION share/doc/kiosk)
install(FILES ${KIOSK_PKG_DIR}/kiosk.service DESTINATION /lib/systemd/system)
install(FILES ${KIOSK_PKG_DIR}/50-kiosk.rules DESTINATION share/polkit-1/rules.d)

# The installed settings: the sample deployment's, with its content where the package puts it.
file(READ ${PROJECT_SOURCE_DIR}/deploy/kiosk.ini KIOSK_SAMPLE_INI)
string(REGEX REPLACE "\nContentDir=[^\n]*" "\nContentDir=${KIOSK_CONTENT_DIR}" KIOSK_INSTALLED_INI
       "${KIOSK_SAMPLE_INI}")
string(REPLACE "; A relative ContentDir is taken from this file's directory.\n"
       "; Installed by the kiosk package; run kiosk-check after editing, then\n; systemctl restart kiosk.\n"
       KIOSK_INSTALLED_INI "${KIOSK_INSTALLED_INI}")
if(KIOSK_INSTALLED_INI STREQUAL KIOSK_SAMPLE_INI OR NOT KIOSK_INSTALLED_INI MATCHES
   "\nContentDir=${KIOSK_CONTENT_DIR}\n")
  message(FATAL_ERROR "deploy/kiosk.ini: no ContentDir line to point at ${KIOSK_CONTENT_DIR}")
endif()
set(KIOSK_PKG_BUILD ${CMAKE_BINARY_DIR}/packaging)
file(CONFIGURE OUTPUT ${KIOSK_PKG_BUILD}/kiosk.ini CONTENT "${KIOSK_INSTALLED_INI}" @ONLY)
install(FILES ${KIOSK_PKG_BUILD}/kiosk.ini DESTINATION /etc/kiosk
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ)
# The kiosk looks for kiosk.ini beside itself, and so does kiosk-check by default.
file(CREATE_LINK /etc/kiosk/kiosk.ini ${KIOSK_PKG_BUILD}/kiosk.ini.link SYMBOLIC)
install(FILES ${KIOSK_PKG_BUILD}/kiosk.ini.link DESTINATION ${KIOSK_LIB_DIR} RENAME kiosk.ini)

file(WRITE ${KIOSK_PKG_BUILD}/conffiles "/etc/kiosk/kiosk.ini\n")
foreach(script postinst prerm postrm)
  file(COPY ${KIOSK_PKG_DIR}/${script} DESTINATION ${KIOSK_PKG_BUILD}
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                        WORLD_READ WORLD_EXECUTE)
endforeach()

# What the package needs besides the libraries dpkg-shlibdeps finds in its programs: the X
# server with the touch screen's input driver, the session's programs, the fonts, the terminal
# of the default ShellCommand, polkit for the shutdown code, adduser for the user.
# The engine's library comes through dpkg-shlibdeps; its sandbox's programs are named here,
# since the kiosk does not run without them.
set(KIOSK_ENGINE_RUNTIME_DEPENDS "bubblewrap, xdg-dbus-proxy")
set(KIOSK_RUNTIME_DEPENDS
    "${KIOSK_ENGINE_RUNTIME_DEPENDS}, xserver-xorg-core, xserver-xorg-input-libinput, xinit, kbd,
     libpam-systemd, systemd, polkitd, fonts-noto-cjk, xterm, adduser")
string(REGEX REPLACE "[\n ]+" " " KIOSK_RUNTIME_DEPENDS "${KIOSK_RUNTIME_DEPENDS}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kiosk)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "District office")
set(CPACK_PACKAGE_CONTACT "District office IT <kiosk@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Touch-screen information kiosk of the district office")
set(CPACK_PACKAGE_DESCRIPTION
    "Runs full screen on an X session of its own as the unprivileged user kiosk (kiosk.service),\nrestarted whenever it ends. Settings in /etc/kiosk/kiosk.ini; kiosk-check checks a\ndeployment, kiosk-passcode makes the operator codes' hashes.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${KIOSK_RUNTIME_DEPENDS}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${KIOSK_PKG_BUILD}/conffiles ${KIOSK_PKG_BUILD}/postinst ${KIOSK_PKG_BUILD}/prerm
    ${KIOSK_PKG_BUILD}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Only what install() names above: no development files, no tests.
set(CPACK_COMPONENTS_ALL Unspecified)
include(CPack)
