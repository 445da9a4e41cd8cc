# Runs the language compiler on sources it cannot use: each run must fail
# with a message and leave no language file behind.
#   cmake -DLANGCOMPILER=<tool> -DWORK=<scratch folder> -P refusals.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/folder)
file(WRITE ${WORK}/empty.txt "")
file(WRITE ${WORK}/comments.txt "# only a comment\n\n")
file(WRITE ${WORK}/notab.txt "1200 no tab\n")
foreach(source folder missing.txt empty.txt comments.txt notab.txt)
  execute_process(COMMAND ${LANGCOMPILER} d ${WORK}/${source} ${WORK}/out.cfd
                  RESULT_VARIABLE status ERROR_VARIABLE message)
  if(status EQUAL 0)
    message(FATAL_ERROR "langcompiler accepted ${source}")
  endif()
  if(message STREQUAL "")
    message(FATAL_ERROR "langcompiler refused ${source} without a message")
  endif()
  if(EXISTS ${WORK}/out.cfd)
    message(FATAL_ERROR "langcompiler wrote a language file from ${source}")
  endif()
endforeach()
