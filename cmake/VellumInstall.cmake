# Installation into the GNU folders, and the Debian package CPack makes of it:
#   bin/                                vellum, vellum-plot, vellum-virtualplotter
#   share/vellum/                       Hztxt.shx, ARPHICPL.TXT, HERSHEY-NOTICE.txt
#   share/locale/<lang>/LC_MESSAGES/    Plotter.mo
#   share/applications/                 vellum.desktop
#   share/metainfo/                     com.tandroth.vellum.metainfo.xml
#   share/icons/hicolor/<N>x<N>/apps/   vellum.png (from the program's own XPM icon)
#   share/icons/hicolor/scalable/apps/  vellum.svg
#   share/man/man1/                     vellum.1.gz, vellum-plot.1.gz (from vellum-plot --help),
#                                       vellum-virtualplotter.1.gz
#   share/doc/vellum/                   copyright, changelog.gz
#   lib/systemd/user/                   vellum-watch@.service (the plot service of a folder)
# The programs find share/vellum and share/locale from their own folder (readers/data_folders.h).

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(VELLUM_DATA_SOURCE ${CMAKE_SOURCE_DIR}/data)

# Programs.
foreach(program vellum vellum-plot)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
if(TARGET virtualplotter)
  # Installed under the program's prefix; the build and its tests keep the short name. A renamed
  # program is no install(TARGETS), so it is stripped here when the install strips (CPack does).
  install(PROGRAMS $<TARGET_FILE:virtualplotter> DESTINATION ${CMAKE_INSTALL_BINDIR}
          RENAME vellum-virtualplotter)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\"
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/vellum-virtualplotter\")
    endif()")
endif()

# The big font with its notices; the Arphic licence must travel with it.
install(FILES ${VELLUM_DATA_SOURCE}/fonts/Hztxt.shx ${VELLUM_DATA_SOURCE}/fonts/ARPHICPL.TXT
              ${VELLUM_DATA_SOURCE}/fonts/HERSHEY-NOTICE.txt
        DESTINATION ${CMAKE_INSTALL_DATADIR}/vellum)

# The catalogs, where gettext keeps them: the programs look in <datadir>/locale.
foreach(mo ${VELLUM_MO_FILES})
  get_filename_component(langdir ${mo} DIRECTORY)
  get_filename_component(lang ${langdir} NAME)
  install(FILES ${mo} DESTINATION ${CMAKE_INSTALL_DATADIR}/locale/${lang}/LC_MESSAGES)
endforeach()

# The desktop program's menu entry, AppStream data and icons.
if(TARGET vellum)
  # The metainfo file is named after its component id.
  install(FILES ${VELLUM_DATA_SOURCE}/vellum.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${VELLUM_DATA_SOURCE}/vellum.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
          RENAME com.tandroth.vellum.metainfo.xml)

  # Icons in the hicolor theme, scaled from the 32 x 32 XPM: whole multiples keep its pixels sharp,
  # the other sizes are resampled. Date chunks are left out so the same picture gives the same file.
  find_program(VELLUM_CONVERT convert REQUIRED)
  set(VELLUM_ICON_XPM ${CMAKE_SOURCE_DIR}/src/ui/images/plottericon.xpm)
  set(VELLUM_ICONS)
  foreach(size 16 22 24 32 48 64 128 256)
    set(dir ${CMAKE_BINARY_DIR}/icons/${size}x${size})
    math(EXPR rest "${size} % 32")
    if(rest EQUAL 0)
      set(filter -filter point)
    else()
      set(filter)
    endif()
    add_custom_command(OUTPUT ${dir}/vellum.png
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${VELLUM_CONVERT} ${VELLUM_ICON_XPM} ${filter} -resize ${size}x${size} -strip
              -define png:exclude-chunks=date,time ${dir}/vellum.png
      DEPENDS ${VELLUM_ICON_XPM} VERBATIM)
    list(APPEND VELLUM_ICONS ${dir}/vellum.png)
    install(FILES ${dir}/vellum.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(vellum_icons ALL DEPENDS ${VELLUM_ICONS})
  install(FILES ${VELLUM_DATA_SOURCE}/icons/vellum.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

# Man pages, gzipped as Debian keeps them. vellum-plot's page is help2man's reading of its --help
# and of each command's --help, so it says what the program says; the desktop program, which takes
# no options, and the virtual plotter have short pages of their own.
set(VELLUM_MAN ${CMAKE_BINARY_DIR}/man)
set(VELLUM_MAN_PAGES)
string(TIMESTAMP VELLUM_MAN_DATE "%B %Y") # SOURCE_DATE_EPOCH when set
foreach(page vellum virtualplotter)
  if(TARGET ${page})
    if(page STREQUAL virtualplotter)
      set(page vellum-virtualplotter)
    endif()
    configure_file(${VELLUM_DATA_SOURCE}/man/${page}.1.in ${VELLUM_MAN}/${page}.1 @ONLY)
    add_custom_command(OUTPUT ${VELLUM_MAN}/${page}.1.gz
      COMMAND gzip -9nkf ${VELLUM_MAN}/${page}.1
      DEPENDS ${VELLUM_MAN}/${page}.1 VERBATIM)
    list(APPEND VELLUM_MAN_PAGES ${VELLUM_MAN}/${page}.1.gz)
  endif()
endforeach()
if(TARGET vellum-plot)
  find_program(VELLUM_HELP2MAN help2man REQUIRED)
  set(help ${VELLUM_DATA_SOURCE}/man/vellum-plot-help.sh)
  add_custom_command(OUTPUT ${VELLUM_MAN}/vellum-plot.1.gz
    COMMAND ${VELLUM_HELP2MAN} --no-info --section=1
            "--name=plot garment pattern and marker drawings without a window"
            --include=${VELLUM_DATA_SOURCE}/man/vellum-plot.h2m --output=${VELLUM_MAN}/vellum-plot.1
            "sh ${help} $<TARGET_FILE:vellum-plot>"
    COMMAND gzip -9nf ${VELLUM_MAN}/vellum-plot.1
    DEPENDS vellum-plot ${help} ${VELLUM_DATA_SOURCE}/man/vellum-plot.h2m VERBATIM)
  list(APPEND VELLUM_MAN_PAGES ${VELLUM_MAN}/vellum-plot.1.gz)
endif()
add_custom_target(vellum_man_pages ALL DEPENDS ${VELLUM_MAN_PAGES})
install(FILES ${VELLUM_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The plot service as a systemd user unit template, naming the installed vellum-plot.
if(TARGET vellum-plot)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/vellum-watch@.service.in ${CMAKE_BINARY_DIR}/vellum-watch@.service
                 @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/vellum-watch@.service DESTINATION lib/systemd/user)
endif()

# Debian wants the copyright file and the changelog under the package's name, not the project's.
set(VELLUM_MAINTAINER "Vellum developers <maintainers@vellum.example>"
    CACHE STRING "Maintainer of the Debian package")
string(TIMESTAMP VELLUM_CHANGELOG_DATE "%a, %d %b %Y 00:00:00 +0000" UTC)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
  COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/changelog
  DEPENDS ${CMAKE_BINARY_DIR}/changelog VERBATIM)
add_custom_target(vellum_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/vellum)

# The Debian package (cpack -G DEB; scripts/package). Its Depends come from dpkg-shlibdeps over the
# installed programs, so they follow what the build links rather than a hand-kept list.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vellum)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${VELLUM_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "plot station for garment pattern and marker drawings")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Vellum lists a folder of pattern and marker drawings (HP-GL/2 and DXF), shows
each in a preview cut into print blocks, and sends a plot list to a
large-format pen or cutting plotter as HP-GL or DMPL, over a serial or parallel
port or into a plot file. vellum-plot does the same plot job from the command
line. The interface speaks English, Simplified Chinese and Traditional Chinese.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A CJK font shows the Chinese interface; the toolkit's own catalogs translate its dialogs.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-zenhei | fonts-noto-cjk, wx3.2-i18n")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
include(CPack)
