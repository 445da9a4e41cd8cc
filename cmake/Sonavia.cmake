# Targets of the project: one static library per subsystem folder, one test
# program per test folder. Both take every source of their folder, so new
# files need no change here.

# Qt's keywords. Qt defines signals, slots, emit, foreach and forever as
# macros. A source that uses one of these words as a plain name still compiles
# in its batch: its target turns that macro off (QT_NO_EMIT,
# QT_NO_SIGNALS_SLOTS_KEYWORDS, or QT_NO_KEYWORDS for foreach and forever)
# and writes Q_EMIT, Q_SIGNALS and Q_SLOTS where it means Qt's keyword. Such
# a target has its own precompiled header (the shared ones define the macros).
# A project header must not use these words as names: it reaches sources
# that use the keywords.

# The project's sources that hold one of the words at all, found by one grep
# at configure time: reading each of the two thousand files from CMake took
# seconds of the configuration, and most hold none.
find_program(SONAVIA_GREP grep)
if(SONAVIA_GREP)
  set(_folders)
  foreach(_folder src tests tools bench fuzz app)
    if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${_folder})
      list(APPEND _folders ${_folder})
    endif()
  endforeach()
  execute_process(COMMAND ${SONAVIA_GREP} -rlE "slots|signals|emit|foreach|forever"
                          --include=*.cpp --include=*.h ${_folders}
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE _word_files RESULT_VARIABLE _grep_result)
  # 0: files found, 1: none; anything else leaves every file to be read.
  if(_grep_result EQUAL 0 OR _grep_result EQUAL 1)
    set(_sonavia_word_scan ON)
    string(REPLACE "\n" ";" _word_files "${_word_files}")
    foreach(_file ${_word_files})
      set("_sonavia_words_in_${PROJECT_SOURCE_DIR}/${_file}" ON)
    endforeach()
  endif()
endif()

# _sonavia_code_lines(out file): the file's lines that hold one of the words,
# without comments and string literals.
function(_sonavia_code_lines out file)
  get_filename_component(file ${file} ABSOLUTE)
  if(_sonavia_word_scan AND NOT DEFINED "_sonavia_words_in_${file}")
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  file(STRINGS ${file} lines REGEX "(slots|signals|emit|foreach|forever)")
  set(result)
  foreach(line ${lines})
    string(REGEX REPLACE "\"([^\"\\\\]|\\\\.)*\"" "\"\"" line "${line}")
    string(REGEX REPLACE "//.*$" "" line "${line}")
    string(REGEX REPLACE "/\\*.*\\*/" "" line "${line}")
    list(APPEND result "${line}")
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# _sonavia_qt_word_uses(names keywords file): which words the file uses as
# plain names (emit, signals_slots, foreach) and which as Qt's keywords
# (emit, signals_slots).
function(_sonavia_qt_word_uses names keywords file)
  _sonavia_code_lines(lines ${file})
  set(n)
  set(k)
  foreach(line ${lines})
    if(line MATCHES "(^|[^A-Za-z0-9_])(slots|signals)[ \t]*([^A-Za-z0-9_: \t]|$)"
       OR line MATCHES "(^|[^A-Za-z0-9_])(slots|signals)[ \t]*::")
      list(APPEND n signals_slots)
    elseif(line MATCHES "(^|[^A-Za-z0-9_])(slots|signals)[ \t]*:")
      list(APPEND k signals_slots)
    endif()
    if(line MATCHES "(^|[^A-Za-z0-9_])emit([^A-Za-z0-9_ \t]|[ \t]*$)")
      list(APPEND n emit)
    elseif(line MATCHES "(^|[^A-Za-z0-9_.>:])emit[ \t]+[A-Za-z_]")
      list(APPEND k emit)
    endif()
    if(line MATCHES "(^|[^A-Za-z0-9_])(foreach|forever)([^A-Za-z0-9_]|$)")
      list(APPEND n foreach)
    endif()
  endforeach()
  list(REMOVE_DUPLICATES n)
  list(REMOVE_DUPLICATES k)
  set(${names} "${n}" PARENT_SCOPE)
  set(${keywords} "${k}" PARENT_SCOPE)
endfunction()

# Every project header is checked once per configuration.
file(GLOB_RECURSE _sonavia_all_headers CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/src/*.h ${PROJECT_SOURCE_DIR}/tests/*.h)
foreach(_header ${_sonavia_all_headers})
  _sonavia_qt_word_uses(_names _keywords ${_header})
  if(_names)
    file(RELATIVE_PATH _relative ${PROJECT_SOURCE_DIR} ${_header})
    message(FATAL_ERROR "${_relative} uses a Qt keyword (${_names}) as a plain name. Headers reach sources "
                        "that use Qt's keywords: rename it.")
  endif()
endforeach()

# _sonavia_qt_keywords(target out files...): turns off the keyword macros the
# target's files use as names; out is TRUE when it turned any off. Fails when
# the same target also uses that keyword as Qt's keyword.
function(_sonavia_qt_keywords target out)
  set(names)
  set(keywords)
  foreach(file ${ARGN})
    _sonavia_qt_word_uses(n k ${file})
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${file})
    foreach(word ${n})
      list(APPEND names ${word})
      set(name_file_${word} ${relative})
    endforeach()
    foreach(word ${k})
      list(APPEND keywords ${word})
      set(keyword_file_${word} ${relative})
    endforeach()
  endforeach()
  if(NOT names)
    set(${out} FALSE PARENT_SCOPE)
    return()
  endif()
  list(REMOVE_DUPLICATES names)
  set(defines)
  set(off)
  if(foreach IN_LIST names)
    set(defines QT_NO_KEYWORDS)
    set(off emit signals_slots)
  else()
    if(emit IN_LIST names)
      list(APPEND defines QT_NO_EMIT)
      list(APPEND off emit)
    endif()
    if(signals_slots IN_LIST names)
      list(APPEND defines QT_NO_SIGNALS_SLOTS_KEYWORDS)
      list(APPEND off signals_slots)
    endif()
  endif()
  foreach(word ${off})
    if(word IN_LIST keywords)
      set(why ${name_file_${word}})
      if(NOT why)
        set(why ${name_file_foreach})
      endif()
      message(FATAL_ERROR "${keyword_file_${word}} uses Qt's keyword '${word}' while ${why} of the same target "
                          "uses a Qt keyword as a plain name, so the target builds with ${defines}: write "
                          "Q_EMIT, Q_SIGNALS and Q_SLOTS in ${keyword_file_${word}}, or rename the name.")
    endif()
  endforeach()
  target_compile_definitions(${target} PRIVATE ${defines})
  set(${out} TRUE PARENT_SCOPE)
endfunction()

# Precompiled headers: one for the libraries (cmake/pch/library.h), built by
# a host target of each group of libraries with the same flags, one for the
# test programs (cmake/pch/tests.h), built in sonavia_testmain, and one
# without widgets for the test programs that link none
# (cmake/pch/headless_tests.h), built in sonavia_headlessmain; the other
# members of a group reuse its header, so each is compiled once and every
# source compiles with -include of it. A reused header must have been compiled
# with the user's flags, but the fuzzing instrumentation changes only the
# machine code of the sources: one header serves the libraries with and
# without it and the fuzzers (their objects come out the same byte for byte).
# The benchmarks and the tools of the check build take the test programs'
# header. In the plain build the programs take the libraries'.
# Generating the headers' inline functions once into an object of their own
# (-fpch-codegen) was measured and left out: a test batch compiled 1% faster,
# an -O1 library batch as fast, and the object took 8 s (tests) and 31 s (-O1).
# Qt's test library defines the test folders by target; nothing here uses
# them (QFINDTESTDATA), and they would make the shared header differ.
if(TARGET Qt6::Test)
  get_target_property(_qt_test_defines Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
  list(FILTER _qt_test_defines EXCLUDE REGEX "^QT_TESTCASE_")
  set_target_properties(Qt6::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${_qt_test_defines}")
endif()
set_property(GLOBAL PROPERTY SONAVIA_PCH_HOST_tests sonavia_testmain)
set_property(GLOBAL PROPERTY SONAVIA_PCH_HOST_headless_tests sonavia_headlessmain)

# _sonavia_precompile(target kind files...): kind is library, fuzzer, tests,
# headless_tests (test programs without widgets) or program (benchmarks,
# tools). A library's group is settled once every target
# is defined (_sonavia_library_groups): the fuzzers' links decide it.
function(_sonavia_precompile target kind)
  _sonavia_qt_keywords(${target} own ${ARGN})
  if(kind STREQUAL "library")
    set_property(TARGET ${target} PROPERTY SONAVIA_OWN_PCH ${own})
    set_property(GLOBAL APPEND PROPERTY SONAVIA_PCH_LIBRARIES ${target})
    return()
  endif()
  set(group library)
  if(kind MATCHES "tests$" OR (kind STREQUAL "program" AND SONAVIA_CHECK))
    set(group tests)
    if(kind STREQUAL "headless_tests")
      set(group headless_tests)
    endif()
    target_compile_options(${target} PRIVATE ${SONAVIA_TEST_CODE_FLAGS})
    if(NOT SONAVIA_TESTS)
      # No test programs: a program of the check build has a header of its own.
      set(group library)
      set(own TRUE)
    endif()
  endif()
  _sonavia_use_pch(${target} ${group} "${own}")
endfunction()

# _sonavia_use_pch(target group own): the target takes the header of its group
# (tests, headless_tests, library, or library_optimised for -O1), from the
# group's host; with own TRUE it compiles a header of its own.
function(_sonavia_use_pch target group own)
  if(NOT SONAVIA_PCH)
    return()
  endif()
  set(header library)
  if(group MATCHES "tests$")
    set(header ${group})
  endif()
  get_property(host GLOBAL PROPERTY SONAVIA_PCH_HOST_${group})
  if(NOT host AND NOT own)
    # The libraries' headers are built by a target of their own, compiled as
    # the libraries of its group are; the libraries depend on each other, a
    # host among them would make a cycle.
    set(host sonavia_pch_${group})
    set(empty ${CMAKE_BINARY_DIR}/sonavia_pch_host.cpp)
    if(NOT EXISTS ${empty})
      file(WRITE ${empty} "// Builds a precompiled header of the libraries.\n")
    endif()
    add_library(${host} OBJECT ${empty})
    target_link_libraries(${host} PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets Qt6::PrintSupport)
    target_compile_options(${host} PRIVATE ${SONAVIA_LIBRARY_FLAGS})
    if(group MATCHES "_optimised")
      target_compile_options(${host} PRIVATE -O1)
    endif()
    if(SONAVIA_LIBRARY_TYPE STREQUAL "SHARED")
      set_target_properties(${host} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    endif()
    target_precompile_headers(${host} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/${header}.h)
    set_property(GLOBAL PROPERTY SONAVIA_PCH_HOST_${group} ${host})
  endif()
  if(own OR target STREQUAL host)
    target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/${header}.h)
  else()
    target_precompile_headers(${target} REUSE_FROM ${host})
  endif()
endfunction()

# _sonavia_link_closure(out targets...): the project's targets that the given
# targets link, directly or through others, themselves included.
function(_sonavia_link_closure out)
  set(queue ${ARGN})
  set(seen)
  while(queue)
    list(POP_FRONT queue item)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    if(NOT TARGET "${item}" OR item IN_LIST seen)
      continue()
    endif()
    get_target_property(imported ${item} IMPORTED)
    if(imported)
      continue()
    endif()
    list(APPEND seen ${item})
    get_target_property(type ${item} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${item} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(links ${item} LINK_LIBRARIES)
    endif()
    if(links)
      list(APPEND queue ${links})
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Once every target is defined: the libraries that the fuzzers (global
# property SONAVIA_FUZZERS) link carry the fuzzing instrumentation
# (SONAVIA_FUZZ_FLAGS), the others do not, as it only serves the fuzzers; and
# each library takes the precompiled header of its group. The libraries the
# check build optimises (SONAVIA_CHECK_OPTIMISED) have groups of their own:
# a header compiled at -O0 cannot serve -O1.
function(_sonavia_library_groups)
  get_property(fuzzers GLOBAL PROPERTY SONAVIA_FUZZERS)
  _sonavia_link_closure(fuzzed ${fuzzers})
  get_property(libraries GLOBAL PROPERTY SONAVIA_PCH_LIBRARIES)
  foreach(library ${libraries})
    # The optimised part of a library (sonavia_library) is compiled as the
    # library is, at -O1.
    get_target_property(whole ${library} SONAVIA_PART_OF)
    if(NOT whole)
      set(whole ${library})
    endif()
    set(group library)
    if(whole IN_LIST fuzzed AND SONAVIA_FUZZ_FLAGS)
      target_compile_options(${library} PRIVATE ${SONAVIA_FUZZ_FLAGS})
    endif()
    if(library IN_LIST SONAVIA_CHECK_OPTIMISED OR NOT whole STREQUAL library)
      string(APPEND group _optimised)
    endif()
    get_target_property(own ${library} SONAVIA_OWN_PCH)
    _sonavia_use_pch(${library} ${group} "${own}")
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _sonavia_library_groups)

# _sonavia_unity(target [BATCH n] files...): compiles the target's sources in
# batches of about n (SONAVIA_UNITY_BATCH unless given), one translation unit
# each: a batch starts the compiler and loads the precompiled header once, and
# instantiates each template once. Every source is in a batch: names local to
# a file (anonymous namespace, static) must differ from those of the other
# sources of its target; give a clashing one a name of its own, or put the
# file's helpers in a namespace named after the file. A build that fails in a
# batch says so (tools/build-and-test.sh), and a source taken out of its
# batch fails the configuration (_sonavia_check_batches). The sources are
# shared out evenly over the nearest whole number of batches (34 sources in
# batches of 16 as 17 and 17, not as 16, 16 and 2): a short last batch pays
# again for the headers, fixtures and templates its sources share with the
# others.
function(_sonavia_unity target)
  if(NOT SONAVIA_UNITY)
    return()
  endif()
  cmake_parse_arguments(ARG "" "BATCH" "" ${ARGN})
  set(batch ${SONAVIA_UNITY_BATCH})
  if(ARG_BATCH)
    set(batch ${ARG_BATCH})
  endif()
  get_target_property(sources ${target} SOURCES)
  set(count 0)
  foreach(file ${sources})
    if(file MATCHES "\\.cpp$")
      math(EXPR count "${count} + 1")
    endif()
  endforeach()
  math(EXPR batches "(2 * ${count} + ${batch}) / (2 * ${batch})")
  if(batches LESS 1)
    set(batches 1)
  endif()
  math(EXPR size "(${count} + ${batches} - 1) / ${batches}")
  if(size LESS 1)
    set(size 1)
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${size})
  set_property(GLOBAL APPEND PROPERTY SONAVIA_BATCHED_TARGETS ${target})
endfunction()

function(_sonavia_check_batches)
  get_property(targets GLOBAL PROPERTY SONAVIA_BATCHED_TARGETS)
  foreach(target ${targets})
    get_target_property(unity ${target} UNITY_BUILD)
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    set(out)
    foreach(source ${sources})
      if(source MATCHES "\\.cpp$")
        get_source_file_property(skip ${source} TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
        if(skip OR NOT unity)
          list(APPEND out ${source})
        endif()
      endif()
    endforeach()
    if(out)
      message(FATAL_ERROR "${target}: every source compiles in a unity batch, but these do not: ${out}. "
                          "Give names that clash with another source's a name of their own, or put the "
                          "file's helpers in a namespace named after the file (cmake/Sonavia.cmake).")
    endif()
  endforeach()
endfunction()
if(SONAVIA_UNITY)
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _sonavia_check_batches)
endif()

# _sonavia_automoc(target files...): moc runs only for targets whose files
# declare Qt meta-objects; the others have no autogen step. moc runs through
# cmake/moc.sh.in, which leaves out the include folders outside the project.
# moc reads only the project's headers (no target generates one), so it runs
# without waiting for the libraries a target links to be built: their
# batches compile side by side instead of one library after another.
set(CMAKE_AUTOGEN_ORIGIN_DEPENDS OFF)
get_target_property(SONAVIA_QT_MOC Qt6::moc IMPORTED_LOCATION)
configure_file(${CMAKE_CURRENT_LIST_DIR}/moc.sh.in ${CMAKE_BINARY_DIR}/sonavia_moc.sh
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE @ONLY)
function(_sonavia_automoc target)
  foreach(file ${ARGN})
    file(STRINGS ${file} lines REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE")
    if(lines)
      set_target_properties(${target} PROPERTIES AUTOMOC ON
                            AUTOMOC_EXECUTABLE ${CMAKE_BINARY_DIR}/sonavia_moc.sh)
      # moc's output compiles in one of the target's batches, through a
      # source that includes it, not as a translation unit of its own that
      # reads the target's headers once more.
      get_target_property(unity ${target} UNITY_BUILD)
      if(unity)
        get_target_property(binary ${target} BINARY_DIR)
        set(mocs ${binary}/${target}_autogen/mocs_compilation.cpp)
        set(wrapper ${binary}/${target}_mocs.cpp)
        file(CONFIGURE OUTPUT ${wrapper} CONTENT "#include \"${mocs}\"\n")
        set_source_files_properties(${mocs} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
        # It joins the last batch: where that one is full, each batch
        # takes one source more rather than a batch of its own.
        get_target_property(size ${target} UNITY_BUILD_BATCH_SIZE)
        get_target_property(sources ${target} SOURCES)
        list(FILTER sources INCLUDE REGEX "\\.cpp$")
        list(LENGTH sources count)
        math(EXPR rest "${count} % ${size}")
        if(rest EQUAL 0)
          math(EXPR size "${size} + 1")
          set_target_properties(${target} PROPERTIES UNITY_BUILD_BATCH_SIZE ${size})
        endif()
        target_sources(${target} PRIVATE ${wrapper})
      endif()
      return()
    endif()
  endforeach()
endfunction()

# sonavia_library(name [DEPS ...] [CHECK_OPTIMISED files...]): one library
# per subsystem from the sources of its folder: static in the plain build;
# shared in the check build, where a changed library is linked once instead of
# into every test program, tool and fuzzer that uses it (they are not linked
# again when only a shared library they use changed).
# CHECK_OPTIMISED: the sources, of a library not optimised as a whole
# (SONAVIA_CHECK_OPTIMISED), that the check build compiles at -O1: those the
# long tests spend most time in. A target's objects share one set of flags, so
# they compile in batches of a library part of their own (name_optimised),
# whose objects the library links.
# Shared libraries also cost less in all than static ones with a cold
# compiler cache: a whole test run started about 150 processes that load
# them, whose dynamic loader took 21 s in all, while linking the shell's
# test program from the same objects statically took 8.1 s of processor
# time against 0.9 s, and its start 0.83 s against 1.12 s (without
# position-independent code; measured on a loaded machine).
if(SONAVIA_CHECK)
  set(SONAVIA_LIBRARY_TYPE SHARED)
  set(CMAKE_LINK_DEPENDS_NO_SHARED ON)
  # An installed check build takes its libraries along.
  include(GNUInstallDirs)
  set(CMAKE_INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}/sonavia")
else()
  set(SONAVIA_LIBRARY_TYPE STATIC)
endif()
function(sonavia_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;CHECK_OPTIMISED" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  if(NOT sources)
    # A subsystem not begun yet: an interface library keeps its dependents linking.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  set(optimised)
  if(SONAVIA_CHECK AND ARG_CHECK_OPTIMISED AND NOT name IN_LIST SONAVIA_CHECK_OPTIMISED)
    foreach(file ${ARG_CHECK_OPTIMISED})
      set(file ${CMAKE_CURRENT_SOURCE_DIR}/${file})
      if(NOT file IN_LIST sources)
        message(FATAL_ERROR "${name}: CHECK_OPTIMISED names ${file}, which is not a source of the library.")
      endif()
      list(APPEND optimised ${file})
    endforeach()
    list(REMOVE_ITEM sources ${optimised})
  endif()
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${name} ${SONAVIA_LIBRARY_TYPE} ${sources} ${headers})
  if(SONAVIA_LIBRARY_TYPE STREQUAL "SHARED")
    # Calls inside a library go straight to its own functions, not through
    # the symbol table (the programs are position-independent, so function
    # addresses still agree).
    target_link_options(${name} PRIVATE -Wl,-Bsymbolic-functions)
    install(TARGETS ${name} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/sonavia)
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  target_compile_options(${name} PRIVATE ${SONAVIA_LIBRARY_FLAGS})
  if(name IN_LIST SONAVIA_CHECK_OPTIMISED)
    target_compile_options(${name} PRIVATE -O1)
  endif()
  _sonavia_precompile(${name} library ${sources} ${headers})
  _sonavia_unity(${name} ${sources})
  _sonavia_automoc(${name} ${sources} ${headers})
  if(optimised)
    set(part ${name}_optimised)
    add_library(${part} OBJECT ${optimised})
    set_target_properties(${part} PROPERTIES POSITION_INDEPENDENT_CODE ON SONAVIA_PART_OF ${name})
    target_include_directories(${part} PRIVATE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${part} PRIVATE ${ARG_DEPS})
    target_compile_options(${part} PRIVATE ${SONAVIA_LIBRARY_FLAGS} -O1)
    target_sources(${name} PRIVATE $<TARGET_OBJECTS:${part}>)
    _sonavia_precompile(${part} library ${optimised})
    _sonavia_unity(${part} ${optimised})
    _sonavia_automoc(${part} ${optimised})
  endif()
endfunction()

# sonavia_test(name [SERIAL] [SHARDS n] [COST s] [DEPS ...]): one test program
# per test folder, run by ctest as one entry so that it starts once. SHARDS
# splits a long-running program into n entries that run side by side, each
# with every n-th test. SERIAL keeps ctest from running other programs beside
# it. COST: the program's run time in seconds on one core of a quiet machine
# (check build), roughly. ctest starts the costliest entries first; a fresh
# build has no timings of its own yet, and a long program started last would
# run alone at the end.
# A program named on a "No widgets:" line of src/CMakeLists.txt is built with
# the test main and precompiled header without widgets (sonavia_headlessmain);
# the layering test checks that nothing else it links brings them.
file(STRINGS ${PROJECT_SOURCE_DIR}/src/CMakeLists.txt _sonavia_no_widgets_lines REGEX "^# No widgets:")
set(SONAVIA_NO_WIDGETS)
foreach(_line ${_sonavia_no_widgets_lines})
  string(REGEX REPLACE "^# No widgets:[ \t]*" "" _line "${_line}")
  separate_arguments(_line UNIX_COMMAND "${_line}")
  list(APPEND SONAVIA_NO_WIDGETS ${_line})
endforeach()
function(sonavia_test name)
  cmake_parse_arguments(ARG "SERIAL" "SHARDS;COST" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${name} ${sources} ${headers})
  set(main sonavia_testmain)
  set(kind tests)
  if(name IN_LIST SONAVIA_NO_WIDGETS)
    set(main sonavia_headlessmain)
    set(kind headless_tests)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${main} ${ARG_DEPS} GTest::gtest GTest::gmock Qt6::Test)
  target_compile_definitions(${name} PRIVATE
    SONAVIA_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
    SONAVIA_PROGRAM_DIR="${SONAVIA_PROGRAM_DIR}")
  sonavia_test_warnings(${name})
  _sonavia_precompile(${name} ${kind} ${sources} ${headers})
  _sonavia_unity(${name} BATCH ${SONAVIA_UNITY_TEST_BATCH} ${sources})
  _sonavia_automoc(${name} ${sources} ${headers})
  set(options)
  if(ARG_SERIAL)
    set(options SERIAL)
  endif()
  sonavia_test_entries(${name} ${options} SHARDS "${ARG_SHARDS}" COST "${ARG_COST}")
endfunction()

# sonavia_test_runs(name files...): programs and built data a test program
# starts or reads when it runs ($<TARGET_FILE:...> for a program). Its link
# waits for them, its compiling does not: add_dependencies holds a target's
# batches back until the targets named are built, and the program and the
# tools link only once all the libraries are, so a test program compiled
# after them ran alone at the end of the build.
function(sonavia_test_runs name)
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${ARGN})
endfunction()

# GoogleTest's assertions expand to an if/else, which gcc takes for a dangling
# else under an unbraced if.
function(sonavia_test_warnings name)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${name} PRIVATE -Wno-dangling-else)
  endif()
endfunction()

# The cores the tests run on: tools/build-and-test.sh passes its own; else the machine's.
if(NOT SONAVIA_TEST_JOBS)
  cmake_host_system_information(RESULT SONAVIA_TEST_JOBS QUERY NUMBER_OF_LOGICAL_CORES)
endif()
# The times of tests/shards.txt ("<program> <filter> <seconds>"), read once.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/shards.txt)
file(STRINGS ${PROJECT_SOURCE_DIR}/tests/shards.txt _sonavia_shard_times
     REGEX "^[a-z_0-9]+[ \t]+[^ \t]+[ \t]+[0-9]+[ \t]*$")
list(FILTER _sonavia_shard_times EXCLUDE REGEX "^[a-z_0-9]+[ \t]+shards[ \t]")
set(_sonavia_all_seconds 0)
foreach(_line ${_sonavia_shard_times})
  string(REGEX MATCH "[0-9]+[ \t]*$" _seconds "${_line}")
  math(EXPR _sonavia_all_seconds "${_sonavia_all_seconds} + ${_seconds}")
endforeach()

# The shards of a test program by the measured times in tests/shards.txt:
# "<program> shards <n>" sets the number of entries, "<program> <filter>
# <seconds>" a suite ("Suite.*") or test and its processor time, "*" the
# program's other tests together. The longest go first, each to the entry
# with the least time so far (a greedy split). The entry given "*" (else the
# least loaded one) runs, besides its own, everything the others were not
# given, so a test missing from the table still runs once.
# Sets <program>_shard_filters (one gtest filter an entry) and
# <program>_shard_seconds, or nothing if the table has no times for it.
function(_sonavia_shard_plan name shards)
  set(items)
  foreach(line ${_sonavia_shard_times})
    if(line MATCHES "^${name}[ \t]+([^ \t]+)[ \t]+([0-9]+)[ \t]*$")
      set(seconds ${CMAKE_MATCH_2})
      string(LENGTH "${seconds}" width)
      while(width LESS 6)
        string(PREPEND seconds "0")
        math(EXPR width "${width} + 1")
      endwhile()
      list(APPEND items "${seconds}|${CMAKE_MATCH_1}")
    endif()
  endforeach()
  if(NOT items)
    return()
  endif()
  list(SORT items ORDER DESCENDING)
  math(EXPR last "${shards} - 1")
  foreach(shard RANGE ${last})
    set(load_${shard} 0)
    set(filter_${shard})
  endforeach()
  foreach(item ${items})
    string(REPLACE "|" ";" parts "${item}")
    list(GET parts 0 seconds)
    list(GET parts 1 pattern)
    math(EXPR seconds "${seconds}")
    set(least 0)
    foreach(shard RANGE ${last})
      if(load_${shard} LESS load_${least})
        set(least ${shard})
      endif()
    endforeach()
    math(EXPR load_${least} "${load_${least}} + ${seconds}")
    if(pattern STREQUAL "*")
      set(rest ${least})
    else()
      list(APPEND filter_${least} "${pattern}")
    endif()
  endforeach()
  if(NOT DEFINED rest)
    set(rest 0)
    foreach(shard RANGE ${last})
      if(load_${shard} LESS load_${rest})
        set(rest ${shard})
      endif()
    endforeach()
  endif()
  set(others)
  foreach(shard RANGE ${last})
    if(NOT shard EQUAL rest)
      list(APPEND others ${filter_${shard}})
    endif()
  endforeach()
  set(filters)
  set(seconds)
  foreach(shard RANGE ${last})
    if(shard EQUAL rest)
      list(JOIN others ":" filter)
      set(filter "-${filter}")
    else()
      list(JOIN filter_${shard} ":" filter)
    endif()
    list(APPEND filters "--gtest_filter=${filter}")
    list(APPEND seconds ${load_${shard}})
  endforeach()
  set(${name}_shard_filters "${filters}" PARENT_SCOPE)
  set(${name}_shard_seconds "${seconds}" PARENT_SCOPE)
endfunction()

# On SONAVIA_TEST_JOBS cores (tools/build-and-test.sh passes the cores it
# runs ctest on; else the machine's) a program is split into no more entries
# than keep each within a third of one core's share of the time of all the
# programs in tests/shards.txt (ctest starts the longest first, so the short
# ones fill the cores at the end): each entry starts the program with its
# sanitizer and libraries afresh (the engine's tests took 1.6 to 3.2 s more
# processor time in two entries than in one), which two cores pay for, while
# eight cores finish sooner with the split.
function(_sonavia_shard_count name listed out)
  set(own 0)
  foreach(line ${_sonavia_shard_times})
    if(line MATCHES "^${name}[ \t]+[^ \t]+[ \t]+([0-9]+)")
      math(EXPR own "${own} + ${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(count ${listed})
  if(own GREATER 0 AND SONAVIA_TEST_JOBS GREATER 0)
    math(EXPR most "${_sonavia_all_seconds} / (3 * ${SONAVIA_TEST_JOBS})")
    if(most LESS 1)
      set(most 1)
    endif()
    math(EXPR needed "(${own} + ${most} - 1) / ${most}")
    if(needed LESS count)
      set(count ${needed})
    endif()
  endif()
  set(${out} ${count} PARENT_SCOPE)
endfunction()

# sonavia_test_entries(program [SERIAL] [SHARDS n] [COST s]): the ctest
# entries of a test program (see sonavia_test), for programs made otherwise.
# tests/shards.txt, where it names the program, sets the number of entries,
# splits the tests among them by measured time and gives each entry its time
# as its COST (ctest starts the longest first); else gtest's own sharding
# splits the tests by count and COST s is shared out evenly.
function(sonavia_test_entries name)
  cmake_parse_arguments(ARG "SERIAL" "SHARDS;COST" "" ${ARGN})
  set(environment "QT_QPA_PLATFORM=offscreen;SONAVIA_PROGRAM_DIR=${SONAVIA_PROGRAM_DIR}")
  file(STRINGS ${PROJECT_SOURCE_DIR}/tests/shards.txt counts REGEX "^${name}[ \t]+shards[ \t]")
  if(counts MATCHES "shards[ \t]+([0-9]+)")
    _sonavia_shard_count(${name} ${CMAKE_MATCH_1} ARG_SHARDS)
  endif()
  if(NOT ARG_SHARDS OR ARG_SHARDS LESS 2)
    add_test(NAME ${name} COMMAND ${name})
    set(entries ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
    _sonavia_shard_plan(${name} 1)
    if(${name}_shard_seconds)
      set_tests_properties(${name} PROPERTIES COST ${${name}_shard_seconds})
    endif()
  else()
    _sonavia_shard_plan(${name} ${ARG_SHARDS})
    set(entries)
    math(EXPR last "${ARG_SHARDS} - 1")
    foreach(shard RANGE ${last})
      math(EXPR number "${shard} + 1")
      set(entry ${name}_${number}of${ARG_SHARDS})
      if(${name}_shard_filters)
        list(GET ${name}_shard_filters ${shard} filter)
        list(GET ${name}_shard_seconds ${shard} cost)
        add_test(NAME ${entry} COMMAND ${name} ${filter})
        set_tests_properties(${entry} PROPERTIES ENVIRONMENT "${environment}" COST ${cost})
      else()
        add_test(NAME ${entry} COMMAND ${name})
        set_tests_properties(${entry} PROPERTIES ENVIRONMENT
          "${environment};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${shard}")
      endif()
      list(APPEND entries ${entry})
    endforeach()
  endif()
  # Only against a hang: on a machine shared with other builds an entry's wall
  # time grows several times over its time on quiet cores.
  set_tests_properties(${entries} PROPERTIES TIMEOUT 1500)
  if(ARG_COST AND NOT ${name}_shard_seconds)
    list(LENGTH entries count)
    math(EXPR cost "${ARG_COST} / ${count}")
    set_tests_properties(${entries} PROPERTIES COST ${cost})
  endif()
  if(ARG_SERIAL)
    set_tests_properties(${entries} PROPERTIES RUN_SERIAL TRUE)
  endif()
endfunction()
