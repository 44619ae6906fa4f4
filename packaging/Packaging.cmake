# The Debian package, made by CPack from the normal build (scripts/package):
#   /usr/lib/kiosk/       the kiosk, the banner beside it, the session's client and its notice,
#                         kiosk.ini -> /etc
#   /usr/bin/             kiosk-passcode, kiosk-check
#   /usr/share/kiosk/     the sample deployment's content, the default ContentDir
#   /usr/share/doc/kiosk/ the operator's guide, copyright, changelog, examples (Prometheus,
#                         the Ansible role); /usr/share/man: man pages
#   /etc/kiosk/kiosk.ini  the settings (a conffile: an upgrade never overwrites an edited one)
#   /etc/X11/kiosk.conf   the session's X server: no console switch, no Ctrl+Alt+Backspace
#   /lib/systemd/system/  kiosk.service, kiosk-stopped.service, kiosk-wakealarm.service; the
#                         polkit rule for shutdown
set(KIOSK_PKG_DIR ${CMAKE_CURRENT_LIST_DIR})
set(KIOSK_LIB_DIR lib/kiosk)
set(KIOSK_CONTENT_DIR /usr/share/kiosk/content)

install(TARGETS kiosk RUNTIME DESTINATION ${KIOSK_LIB_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/deploy/循环播放.swf DESTINATION ${KIOSK_LIB_DIR})
install(PROGRAMS ${KIOSK_PKG_DIR}/kiosk-session ${KIOSK_PKG_DIR}/kiosk-stopped
        ${KIOSK_PKG_DIR}/kiosk-wakealarm DESTINATION ${KIOSK_LIB_DIR})
# The banner's Flash player (Ruffle, fetched by scripts/fetch-ruffle), its runtime only; its
# licences go into the package's copyright file.
install(DIRECTORY ${KIOSK_FLASH_PLAYER_DIR}/ DESTINATION ${KIOSK_LIB_DIR}/ruffle
        FILES_MATCHING PATTERN "*.js" PATTERN "*.wasm")
install(CODE "set(KIOSK_FLASH_PLAYER_DIR \"${KIOSK_FLASH_PLAYER_DIR}\")")
install(CODE "set(KIOSK_PKG_DIR \"${KIOSK_PKG_DIR}\")")
install(CODE [[
  set(dir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/doc/kiosk")
  file(MAKE_DIRECTORY "${dir}")
  # Licence texts as the copyright format has them: indented, an empty line as " .".
  # The Apache licence is in Debian's common licences, which the copyright file names instead of
  # carrying it.
  set(apache " On Debian systems the full text of the Apache License, Version 2.0, can be\n found in /usr/share/common-licenses/Apache-2.0.\n")
  foreach(name mit)
    string(TOUPPER ${name} upper)
    file(READ "${KIOSK_FLASH_PLAYER_DIR}/LICENSE_${upper}" text)
    string(STRIP "${text}" text)
    string(REPLACE "\n" "\n " text " ${text}")
    string(REGEX REPLACE "\n [ \t]*\n" "\n .\n" text "${text}")
    string(REGEX REPLACE "\n [ \t]*\n" "\n .\n" text "${text}")
    set(${name} "${text}\n")
  endforeach()
  # The kiosk's own stanza first, then the player's.
  file(READ "${KIOSK_PKG_DIR}/doc/copyright" own)
  string(STRIP "${own}" own)
  file(WRITE "${dir}/copyright"
"${own}

Files: usr/lib/kiosk/ruffle/*
Copyright: 2018 Ruffle LLC <ruffle@ruffle.rs> and Ruffle contributors
License: MIT or Apache-2.0
Comment: The Flash player that plays the main menu's banner (npm package
 @ruffle-rs/ruffle 0.6.0). Either licence may be chosen.

License: MIT
${mit}
License: Apache-2.0
${apache}")
]])
install(TARGETS kiosk-passcode kiosk-check RUNTIME DESTINATION bin)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/deploy/content/ DESTINATION share/kiosk/content)
install(FILES ${KIOSK_PKG_DIR}/kiosk.service ${KIOSK_PKG_DIR}/kiosk-stopped.service
        ${KIOSK_PKG_DIR}/kiosk-wakealarm.service DESTINATION /lib/systemd/system)
install(FILES ${KIOSK_PKG_DIR}/kiosk-xorg.conf DESTINATION /etc/X11 RENAME kiosk.conf)
install(FILES ${KIOSK_PKG_DIR}/50-kiosk.rules DESTINATION share/polkit-1/rules.d)

# The installed settings: the sample deployment's, with its content where the package puts it.
file(READ ${PROJECT_SOURCE_DIR}/deploy/kiosk.ini KIOSK_SAMPLE_INI)
string(REGEX REPLACE "\nContentDir=[^\n]*" "\nContentDir=${KIOSK_CONTENT_DIR}" KIOSK_INSTALLED_INI
       "${KIOSK_SAMPLE_INI}")
string(REPLACE "; A relative ContentDir is taken from this file's directory.\n"
       "; Installed by the kiosk package; run kiosk-check after editing, then\n; systemctl restart kiosk. A relative ContentDir is taken from this file's directory\n; (/etc/kiosk).\n"
       KIOSK_INSTALLED_INI "${KIOSK_INSTALLED_INI}")
string(REPLACE "see README.md for each one" "see man kiosk for each one" KIOSK_INSTALLED_INI
       "${KIOSK_INSTALLED_INI}")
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

# The operator's documentation: the guide, the copyright, the changelog and the man pages, the
# latter two compressed as Debian's policy has them.
install(FILES ${KIOSK_PKG_DIR}/doc/guide.md DESTINATION share/doc/kiosk)
# What the IT desk loads into its Prometheus to watch the kiosks (the guide, "Watching many
# kiosks").
install(DIRECTORY ${KIOSK_PKG_DIR}/doc/examples/ DESTINATION share/doc/kiosk/examples)
# The Ansible role and a sample playbook and inventory that set up many kiosks at once (the
# guide, "Setting up many kiosks").
install(DIRECTORY ${KIOSK_PKG_DIR}/ansible/ DESTINATION share/doc/kiosk/examples/ansible)
set(KIOSK_DOCS_COMPRESSED)
foreach(doc changelog man/kiosk.8 man/kiosk-check.8 man/kiosk-passcode.1)
  get_filename_component(name ${doc} NAME)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KIOSK_PKG_DIR}/doc/${doc})
  execute_process(COMMAND gzip -9 -n -c ${KIOSK_PKG_DIR}/doc/${doc}
                  OUTPUT_FILE ${KIOSK_PKG_BUILD}/${name}.gz COMMAND_ERROR_IS_FATAL ANY)
endforeach()
install(FILES ${KIOSK_PKG_BUILD}/changelog.gz DESTINATION share/doc/kiosk)
install(FILES ${KIOSK_PKG_BUILD}/kiosk.8.gz ${KIOSK_PKG_BUILD}/kiosk-check.8.gz
        DESTINATION share/man/man8)
install(FILES ${KIOSK_PKG_BUILD}/kiosk-passcode.1.gz DESTINATION share/man/man1)

file(WRITE ${KIOSK_PKG_BUILD}/conffiles "/etc/kiosk/kiosk.ini\n/etc/X11/kiosk.conf\n")
# Node exporter's textfile folder is in its package's files: installing or upgrading it calls
# postinst triggered, which gives user kiosk its ACL entry there (the folder is root's, 755).
file(WRITE ${KIOSK_PKG_BUILD}/triggers "interest-noawait /var/lib/prometheus/node-exporter\n")
foreach(script postinst prerm postrm)
  file(COPY ${KIOSK_PKG_DIR}/${script} DESTINATION ${KIOSK_PKG_BUILD}
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                        WORLD_READ WORLD_EXECUTE)
endforeach()

# What the package needs besides the libraries dpkg-shlibdeps finds in its programs: the X
# server with the touch screen's input driver, xauth for the session's cookie, chvt (kbd), the
# fonts, the terminal of the default ShellCommand (which shows the "stopped" notice too), polkit
# for the shutdown code, adduser for the user, acl (setfacl) for user kiosk's entry on node
# exporter's textfile folder. No xinit and no x11-utils: the session starts X
# itself, and x11-utils breaks the installation on a fresh Debian 12 (xterm recommends
# "luit | x11-utils (<< 7.7+6~)", apt takes luit, and luit breaks x11-utils 7.7+5).
# The engine's library comes through dpkg-shlibdeps; its sandbox's programs are named here,
# since the kiosk does not run without them.
set(KIOSK_ENGINE_RUNTIME_DEPENDS "bubblewrap, xdg-dbus-proxy")
set(KIOSK_RUNTIME_DEPENDS
    "${KIOSK_ENGINE_RUNTIME_DEPENDS}, xserver-xorg-core, xserver-xorg-input-libinput, xauth, kbd,
     systemd, polkitd, fonts-noto-cjk, xterm, adduser, acl")
string(REGEX REPLACE "[\n ]+" " " KIOSK_RUNTIME_DEPENDS "${KIOSK_RUNTIME_DEPENDS}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kiosk)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "District office")
set(CPACK_PACKAGE_CONTACT "District office IT <kiosk@district-office.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Touch-screen information kiosk of the district office")
set(CPACK_PACKAGE_DESCRIPTION
    "Runs full screen on an X session of its own as the unprivileged user\nkiosk (kiosk.service), restarted whenever it ends. Settings in\n/etc/kiosk/kiosk.ini; kiosk-check checks a deployment, kiosk-passcode\nmakes the operator codes' hashes. Guide: /usr/share/doc/kiosk/guide.md.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${KIOSK_RUNTIME_DEPENDS}")
# Its textfile collector serves the kiosk's metrics file to the office's Prometheus.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "prometheus-node-exporter")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${KIOSK_PKG_BUILD}/conffiles ${KIOSK_PKG_BUILD}/triggers ${KIOSK_PKG_BUILD}/postinst ${KIOSK_PKG_BUILD}/prerm
    ${KIOSK_PKG_BUILD}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Only what install() names above: no development files, no tests.
set(CPACK_COMPONENTS_ALL Unspecified)
include(CPack)
