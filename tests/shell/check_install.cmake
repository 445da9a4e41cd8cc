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
             share/mime/packages/sonavia.xml share/metainfo/sonavia.metainfo.xml)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "not installed: ${file}")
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
