# cmake -DREADELF=... -DPROGRAM=... -P checklibraries.cmake: fails when the
# program names a shared library of Qt, of the windowing system, of pictures
# or of sound. songtool's dump and conversion would then load it at every start.
execute_process(COMMAND ${READELF} --dynamic ${PROGRAM} OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${READELF} cannot read ${PROGRAM}")
endif()
string(REGEX MATCHALL "\\[lib[^]]*\\]" libraries "${dynamic}")
set(refused)
foreach(library ${libraries})
  if(library MATCHES "^\\[lib(Qt6[A-Za-z]*|icu[a-z0-9]*|GL|EGL|OpenGL|X11|xcb|xkbcommon|fontconfig|freetype|harfbuzz|png|jpeg|asound|fluidsynth|rtmidi)[^]]*\\]$")
    list(APPEND refused ${library})
  endif()
endforeach()
if(refused)
  string(REPLACE ";" " " refused "${refused}")
  message(FATAL_ERROR "${PROGRAM} needs ${refused}: code it reaches (through a call, a virtual function of an "
                      "object it makes, or a static object of a source it links) uses that library. Find it "
                      "with the linker's -Wl,--why-extract and nm, or link songtool without that library and read "
                      "which functions the linker finds undefined; move the use behind a virtual function of the "
                      "drawing surface, into the layer that draws, or among the text services "
                      "(foundation/textservices.h) that songtool hands over to songtool-render.")
endif()
