# `cmake --install` lays out the program for the Linux desktop under the prefix of the user's choice:
#   <libdir>/corvantis-pro/   the program, libApp.so beside it, and what it looks for beside itself:
#                             fonts/, icons/ and assets/soundfonts/ (a link to the system's GM SoundFont)
#   bin/corvantis-pro         a link to the program, so the desktop entry's `Exec=corvantis-pro %F` finds it
#   share/applications/       the desktop entry; share/mime/packages/ the song files' type (.cvt, .qxt);
#   share/icons/hicolor/      the program's icon.
# A direct install (no DESTDIR) also refreshes the prefix's MIME and desktop caches, so a double-clicked
# song opens the program at once; a package leaves that to the system's triggers.
include(GNUInstallDirs)
set(CV_INSTALL_APP_DIR ${CMAKE_INSTALL_LIBDIR}/corvantis-pro)
file(RELATIVE_PATH cv_program_from_bin /p/${CMAKE_INSTALL_BINDIR} /p/${CV_INSTALL_APP_DIR}/corvantis-pro)

install(TARGETS corvantis-pro RUNTIME DESTINATION ${CV_INSTALL_APP_DIR})
install(TARGETS App LIBRARY DESTINATION ${CV_INSTALL_APP_DIR})
install(DIRECTORY ${CV_FETCHED_FONT_DIR}/ DESTINATION ${CV_INSTALL_APP_DIR}/fonts PATTERN .packages EXCLUDE)
install(DIRECTORY ${CV_FETCHED_ICON_DIR}/ DESTINATION ${CV_INSTALL_APP_DIR}/icons PATTERN .package EXCLUDE)
install(FILES runner/desktop/corvantis-pro.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES runner/desktop/corvantis-pro.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
# The 1024-pixel icon is the 512-point icon of a doubled scale.
install(FILES assets/logo/cvp_icon_1024.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/512x512@2/apps
        RENAME corvantis-pro.png)

install(CODE "
  set(cv_root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  file(MAKE_DIRECTORY \"\${cv_root}/${CV_INSTALL_APP_DIR}/assets/soundfonts\" \"\${cv_root}/${CMAKE_INSTALL_BINDIR}\")
  file(CREATE_LINK \"${CV_GM_SOUNDFONT}\" \"\${cv_root}/${CV_INSTALL_APP_DIR}/assets/soundfonts/FluidR3_GM.sf2\" SYMBOLIC)
  file(CREATE_LINK \"${cv_program_from_bin}\" \"\${cv_root}/${CMAKE_INSTALL_BINDIR}/corvantis-pro\" SYMBOLIC)
  message(STATUS \"Installing: \${cv_root}/${CMAKE_INSTALL_BINDIR}/corvantis-pro -> ${cv_program_from_bin}\")
  if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
    find_program(cv_update_mime update-mime-database)
    find_program(cv_update_desktop update-desktop-database)
    if(cv_update_mime)
      execute_process(COMMAND \${cv_update_mime} \"\${cv_root}/${CMAKE_INSTALL_DATADIR}/mime\" COMMAND_ERROR_IS_FATAL ANY)
    endif()
    if(cv_update_desktop)
      execute_process(COMMAND \${cv_update_desktop} \"\${cv_root}/${CMAKE_INSTALL_DATADIR}/applications\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()
  endif()
")
