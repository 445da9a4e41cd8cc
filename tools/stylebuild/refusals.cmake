# Runs stylebuild on tables it cannot use: each run must fail with a message
# naming the table and the line, and write no style list.
#   cmake -DTOOL=<stylebuild> -DWORK=<scratch folder> -P refusals.cmake
set(head "style \"T\"\ntime 4/4\ninstrument Drums drum channel 10 sound \"GM Drumset\" \"Bass Drum 1\"\n")
set(good "pattern Drums main every\n  kick x...|....|....|....\n")
# name, the table after its first three lines, the line the message names
set(cases
  "steps\;pattern Drums main every\n  kick x.x.x\n\;5"
  "key\;pattern Drums main every\n  boom x...|....|....|....\n\;5"
  "step\;pattern Drums main every\n  kick x?..|....|....|....\n\;5"
  "silent\;pattern Drums main every\n  kick ....|....|....|....\n\;5"
  "outside\;  kick x...\n${good}\;4"
  "place\;pattern Drums main sometimes\n  kick x...\n\;4"
  "section\;pattern Drums coda every\n  kick x...\n\;4"
  "instrument\;pattern Bass main every\n  C3 x...\n\;4"
  "rhythm\;instrument Bass bass channel 2 sound \"Bass\" \"Acoustic Bass\"\n${good}pattern Bass main every quick\n  C3 x...\n\;7"
  "channel\;instrument Bass bass channel 17 sound \"Bass\" \"Acoustic Bass\"\n${good}\;4"
  "nopattern\;instrument Bass bass channel 2 sound \"Bass\" \"Acoustic Bass\"\n${good}\;6"
  "word\;tune 4/4\n${good}\;4")
foreach(case ${cases})
  list(GET case 0 name)
  list(GET case 1 body)
  list(GET case 2 line)
  set(folder ${WORK}/${name})
  file(REMOVE_RECURSE ${folder})
  file(WRITE ${folder}/t.txt "${head}${body}")
  file(WRITE ${folder}/stylelist.txt "folder Test \"Test\"\n  t\n")
  execute_process(COMMAND ${TOOL} ${folder}/stylelist.txt ${folder}/out RESULT_VARIABLE status ERROR_VARIABLE said)
  if(status EQUAL 0)
    message(FATAL_ERROR "stylebuild took the table of case ${name}")
  endif()
  if(NOT said MATCHES "t\\.txt:${line}: ")
    message(FATAL_ERROR "case ${name}: the message does not name t.txt:${line}: ${said}")
  endif()
  if(EXISTS ${folder}/out/Styles.ini)
    message(FATAL_ERROR "case ${name}: a style list was written")
  endif()
endforeach()
