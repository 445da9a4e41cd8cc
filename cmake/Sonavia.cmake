# Targets of the project: one static library per subsystem folder, one test
# program per test folder. Both take every source of their folder, so new
# files need no change here.

# _sonavia_qt_keyword_clash(out files...): whether any of the files uses a
# Qt keyword (slots, signals, emit, foreach, forever) as a plain name. Such
# code must not see Qt's keyword macros before its own text does.
function(_sonavia_qt_keyword_clash out)
  set(clash FALSE)
  foreach(file ${ARGN})
    file(STRINGS ${file} lines REGEX "(slots|signals|emit|foreach|forever)")
    foreach(line ${lines})
      string(REGEX REPLACE "//.*$" "" line "${line}")
      if(line MATCHES "(^|[^A-Za-z0-9_])(slots|signals)[ \t]*([^A-Za-z0-9_: \t]|$)"
         OR line MATCHES "(^|[^A-Za-z0-9_])emit([^A-Za-z0-9_ \t]|[ \t]*$)"
         OR line MATCHES "(^|[^A-Za-z0-9_])(foreach|forever)([^A-Za-z0-9_]|$)")
        set(clash TRUE)
        break()
      endif()
    endforeach()
    if(clash)
      break()
    endif()
  endforeach()
  set(${out} ${clash} PARENT_SCOPE)
endfunction()

# Every project header can reach any source through the includes: one clash
# among them keeps Qt out of every precompiled header.
file(GLOB_RECURSE _sonavia_all_headers CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/src/*.h ${PROJECT_SOURCE_DIR}/tests/*.h)
_sonavia_qt_keyword_clash(SONAVIA_HEADERS_CLASH ${_sonavia_all_headers})

# _sonavia_precompile(target files...): precompiles the standard library, Qt
# and GoogleTest headers that the files include, those at least two files
# include (one in a folder of one file). Qt headers define keyword macros
# (slots, signals, emit): they go in only when neither the project's headers
# nor the target's own files use those words as names. Project headers stay
# out: they change too often to be worth it.
function(_sonavia_precompile target)
  if(NOT SONAVIA_PCH)
    return()
  endif()
  list(LENGTH ARGN file_count)
  set(threshold 2)
  if(file_count LESS 2)
    set(threshold 1)
  endif()
  set(qt_allowed TRUE)
  _sonavia_qt_keyword_clash(clash ${ARGN})
  if(clash OR SONAVIA_HEADERS_CLASH)
    set(qt_allowed FALSE)
  endif()
  set(headers)
  foreach(file ${ARGN})
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*<[^>]+>")
    set(seen)
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>.*$" "\\1" header "${line}")
      if(header MATCHES "^(Q[A-Za-z0-9]*|Qt[A-Za-z]+/Q[A-Za-z0-9]*|gtest/gtest\\.h|gmock/gmock\\.h|[a-z_]+)$")
        list(APPEND seen ${header})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES seen)
    foreach(header ${seen})
      string(MAKE_C_IDENTIFIER "${header}" key)
      if(NOT DEFINED _count_${key})
        set(_count_${key} 0)
        list(APPEND headers ${header})
      endif()
      math(EXPR _count_${key} "${_count_${key}} + 1")
    endforeach()
  endforeach()
  set(chosen)
  foreach(header ${headers})
    string(MAKE_C_IDENTIFIER "${header}" key)
    if(_count_${key} GREATER_EQUAL threshold AND (qt_allowed OR NOT header MATCHES "^Q"))
      list(APPEND chosen <${header}>)
    endif()
  endforeach()
  list(SORT chosen)
  if(chosen)
    target_precompile_headers(${target} PRIVATE ${chosen})
  endif()
endfunction()

# _sonavia_unity(target files...): compiles the target's sources in batches
# of SONAVIA_UNITY_BATCH, one translation unit each: a batch starts the
# compiler and loads the precompiled header once, and instantiates each
# template once. File-local names must then differ between the sources of one
# folder; a file listed in cmake/UnitySkip.cmake is compiled on its own. A
# target whose files use a Qt keyword as a name is compiled file by file: a
# batch could put Qt's keyword macros before it.
include(${CMAKE_CURRENT_LIST_DIR}/UnitySkip.cmake)
function(_sonavia_unity target)
  _sonavia_qt_keyword_clash(clash ${ARGN})
  if(NOT SONAVIA_UNITY OR clash)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${SONAVIA_UNITY_BATCH})
  foreach(file ${ARGN})
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${file})
    if(relative IN_LIST SONAVIA_UNITY_SKIP)
      set_source_files_properties(${file} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# _sonavia_automoc(target files...): moc runs only for targets whose files
# declare Qt meta-objects; the others have no autogen step.
function(_sonavia_automoc target)
  foreach(file ${ARGN})
    file(STRINGS ${file} lines REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE")
    if(lines)
      set_target_properties(${target} PROPERTIES AUTOMOC ON)
      return()
    endif()
  endforeach()
endfunction()

# sonavia_library(name [DEPS ...]): one static library per subsystem from the
# sources of its folder.
function(sonavia_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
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
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${name} STATIC ${sources} ${headers})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  target_compile_options(${name} PRIVATE ${SONAVIA_LIBRARY_FLAGS})
  _sonavia_precompile(${name} ${sources} ${headers})
  _sonavia_unity(${name} ${sources})
  _sonavia_automoc(${name} ${sources} ${headers})
endfunction()

# sonavia_test(name [SERIAL] [SHARDS n] [DEPS ...]): one test program per test
# folder, run by ctest as one entry so that it starts once. SHARDS splits a
# long-running program into n entries that run side by side, each with every
# n-th test. SERIAL keeps ctest from running other programs beside it.
function(sonavia_test name)
  cmake_parse_arguments(ARG "SERIAL" "SHARDS" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${name} ${sources} ${headers})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE sonavia_testmain ${ARG_DEPS} GTest::gtest GTest::gmock Qt6::Test)
  target_compile_definitions(${name} PRIVATE
    SONAVIA_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
    SONAVIA_PROGRAM_DIR="${SONAVIA_PROGRAM_DIR}")
  _sonavia_precompile(${name} ${sources} ${headers})
  _sonavia_unity(${name} ${sources})
  _sonavia_automoc(${name} ${sources} ${headers})
  set(environment "QT_QPA_PLATFORM=offscreen;SONAVIA_PROGRAM_DIR=${SONAVIA_PROGRAM_DIR}")
  if(NOT ARG_SHARDS OR ARG_SHARDS LESS 2)
    add_test(NAME ${name} COMMAND ${name})
    set(entries ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
  else()
    set(entries)
    math(EXPR last "${ARG_SHARDS} - 1")
    foreach(shard RANGE ${last})
      math(EXPR number "${shard} + 1")
      set(entry ${name}_${number}of${ARG_SHARDS})
      add_test(NAME ${entry} COMMAND ${name})
      set_tests_properties(${entry} PROPERTIES ENVIRONMENT
        "${environment};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${shard}")
      list(APPEND entries ${entry})
    endforeach()
  endif()
  set_tests_properties(${entries} PROPERTIES TIMEOUT 600)
  if(ARG_SERIAL)
    set_tests_properties(${entries} PROPERTIES RUN_SERIAL TRUE)
  endif()
endfunction()
