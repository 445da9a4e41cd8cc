# Installs the build into a fresh prefix and checks that the program, its
# data and the desktop files arrive where the desktop looks for them.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(file bin/sonavia share/sonavia/s_vanto_d.cfd share/sonavia/s_vanto_gb.cfd
             share/sonavia/DevicePictures.bmp share/sonavia/LibMainMultiPic.bmp share/sonavia/sonavia.svg
             share/applications/sonavia.desktop share/icons/hicolor/scalable/apps/sonavia.svg
             share/mime/packages/sonavia.xml share/metainfo/sonavia.metainfo.xml
             share/sonavia/GitLib.glb share/sonavia/Ukulele.glb share/sonavia/HarmonicaMap.ini
             share/sonavia/Keyboard.ini share/sonavia/Styles/Styles.ini)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
# Every style the shipped style list names is installed beside it.
file(STRINGS ${PREFIX}/share/sonavia/Styles/Styles.ini style_entries REGEX "=")
if(NOT style_entries)
  message(FATAL_ERROR "the installed style list names no style")
endif()
foreach(entry ${style_entries})
  string(REGEX REPLACE "^[^=]*=" "" style_file "${entry}")
  if(NOT EXISTS ${PREFIX}/share/sonavia/Styles/${style_file})
    message(FATAL_ERROR "a listed style is not installed: ${style_file}")
  endif()
endforeach()
# The desktop's own validators, where they are installed, accept the files.
find_program(APPSTREAMCLI appstreamcli)
if(APPSTREAMCLI)
  execute_process(COMMAND ${APPSTREAMCLI} validate --no-net ${PREFIX}/share/metainfo/sonavia.metainfo.xml
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "appstreamcli validate: ${output}")
  endif()
endif()
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
if(DESKTOP_FILE_VALIDATE)
  execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} ${PREFIX}/share/applications/sonavia.desktop
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0 OR output MATCHES "error")
    message(FATAL_ERROR "desktop-file-validate: ${output}")
  endif()
endif()
# The MIME package adds only the program's own types; audio/midi is the desktop's.
file(READ ${PREFIX}/share/mime/packages/sonavia.xml mime)
if(mime MATCHES "type=\"audio/")
  message(FATAL_ERROR "the MIME package redefines a shared audio type")
endif()
# The five file types the program registers itself for: each in the desktop
# entry's MimeType line, the program's own four in its MIME package.
file(STRINGS ${PREFIX}/share/applications/sonavia.desktop mime_line REGEX "^MimeType=")
# file(STRINGS) escapes the line's semicolons.
string(REPLACE "\\;" ";" mime_line "${mime_line}")
foreach(type application/x-sonavia-song audio/midi application/x-sonavia-bandsong application/x-sonavia-userstyle
             application/x-sonavia-library)
  if(NOT mime_line MATCHES "[=;]${type};")
    message(FATAL_ERROR "the desktop entry does not name ${type}")
  endif()
  if(NOT type MATCHES "^audio/" AND NOT mime MATCHES "type=\"${type}\"")
    message(FATAL_ERROR "the MIME package does not define ${type}")
  endif()
endforeach()
execute_process(COMMAND ${PREFIX}/bin/sonavia --version OUTPUT_VARIABLE version RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT version MATCHES "^sonavia ")
  message(FATAL_ERROR "the installed program does not answer --version: ${result} ${version}")
endif()
# Without a display the program says so and ends with 1 (no core dump).
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
                        ${PREFIX}/bin/sonavia RESULT_VARIABLE result ERROR_VARIABLE error)
if(NOT result EQUAL 1 OR NOT error MATCHES "no display")
  message(FATAL_ERROR "without a display: ${result} ${error}")
endif()
file(REMOVE_RECURSE ${PREFIX})
