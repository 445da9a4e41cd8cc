# Compiler set-up: the compiler cache, warnings, and the flags of the check
# build (sanitizers and fuzzing instrumentation).

# Every compile and link step records its processor time in .steptimes of the
# build folder (cmake/steptime.sh); tools/slowest-compiles.sh sums them.
set(_steptime ${CMAKE_CURRENT_LIST_DIR}/steptime.sh ${CMAKE_BINARY_DIR}/.steptimes)
find_program(CCACHE_PROGRAM ccache)
set(launcher ${_steptime} compile)
if(CCACHE_PROGRAM)
  # Precompiled headers and their users are cacheable only with this
  # sloppiness. In depend mode the cache takes a step's headers from the
  # compiler's dependency file (-MD) instead of running the preprocessor
  # first: the preprocessor cannot read the textual form of a shared
  # precompiled header with a user's include folders, so those steps were
  # never cached, and with an empty cache each step paid for that run in
  # vain. env, not cmake -E env: cmake's start took a tenth to a fifth of a
  # second of processor time a step.
  find_program(SONAVIA_ENV env REQUIRED)
  list(APPEND launcher ${SONAVIA_ENV}
       "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
       CCACHE_DEPEND=1 ${CCACHE_PROGRAM})
endif()
set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
set(CMAKE_CXX_LINKER_LAUNCHER ${_steptime} link)

add_compile_options(-Wall -Wextra)
# Threads everywhere: the precompiled headers are shared between targets, and
# a header compiled without -pthread cannot serve one that has it.
add_compile_options(-pthread)
# In a unity batch gcc takes the batched sources for headers and warns about
# test fixtures of an anonymous namespace; each source is its own file.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND SONAVIA_UNITY)
  add_compile_options(-Wno-subobject-linkage)
endif()
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # Keeps precompiled headers byte-identical between builds (for the cache).
  add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:SHELL:-Xclang -fno-pch-timestamp>")
endif()

# The Check build type: unoptimised, the libraries of SONAVIA_CHECK_OPTIMISED
# at -O1 (below), without debug information. Line tables cost the libraries'
# batches about a tenth of their processor time (the document's second batch
# 14.5 s against 16.2 s, the score engine's -O1 part 20.7 s against 23.3 s,
# the shell's first 6.9 s against 7.8 s: least of three or four runs each,
# alternating, on a loaded machine), some 40 s of a cold build. What they
# gave: file and line beside each frame of a sanitizer's stack trace. Without
# them the frames name their functions (and undefined behaviour's reports
# still name the file, line and column of the check); for the lines,
# configure with -DCMAKE_CXX_FLAGS_CHECK="-O0 -gline-tables-only".
set(CMAKE_CXX_FLAGS_CHECK "-O0" CACHE STRING "")
set(CMAKE_EXE_LINKER_FLAGS_CHECK "" CACHE STRING "")
set(CMAKE_SHARED_LINKER_FLAGS_CHECK "" CACHE STRING "")
set(CMAKE_STATIC_LINKER_FLAGS_CHECK "" CACHE STRING "")
set(CMAKE_MODULE_LINKER_FLAGS_CHECK "" CACHE STRING "")

if(SONAVIA_CHECK)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "SONAVIA_CHECK needs clang (configure with CC=clang CXX=clang++); "
                        "this is ${CMAKE_CXX_COMPILER_ID}.")
  endif()
  # Everything is sanitized; undefined behaviour stops the program like a
  # memory error does.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  # Without the instrumentation for stack use after return: this clang's
  # AddressSanitizer runtime checks it only when ASAN_OPTIONS asks
  # (detect_stack_use_after_return), which no run of ours does, and it is a
  # twentieth of a library's machine code and a ninth of a test program's.
  add_compile_options(-fsanitize-address-use-after-return=never)
  add_link_options(-fsanitize=address,undefined)
  # The code outside the libraries (test programs, benchmarks, tools, the
  # program's main) is built without UndefinedBehaviorSanitizer, with
  # AddressSanitizer: at -O0 the former's checks on every arithmetic
  # operation, member access and virtual call of the test bodies cost an
  # eighth of those sources' compile time. The libraries keep every check
  # for every call the tests make, and a bad access in test code still stops
  # the program under AddressSanitizer.
  # That code also goes without line tables where the libraries have them
  # (CMAKE_CXX_FLAGS_CHECK above): the test batches compiled in a seventh
  # less processor time (219 s against 259 s, all of them, on a loaded
  # machine). Failures name their file and line themselves.
  set(SONAVIA_TEST_CODE_FLAGS -fno-sanitize=undefined -g0)
  # lld links the sanitized programs several times faster than the default
  # linker (tools/install-deps.sh installs it).
  find_program(SONAVIA_LLD ld.lld)
  if(SONAVIA_LLD)
    # One thread a link: the build keeps every core busy with compiles, and
    # lld's worker threads only added processor time (about a fifth of a
    # link's, mostly system time) without ending the build sooner.
    add_link_options(-fuse-ld=lld LINKER:--threads=1)
  else()
    message(WARNING "ld.lld not found: linking with the default linker (tools/install-deps.sh installs lld)")
  endif()
  # The code that laying out and painting a score spends most time in is
  # compiled at -O1: at -O0 every accessor of the standard library is a
  # call, and the long tests lay out large scores again and again. Measured
  # under the sanitizers: -O1 takes 2 to 3 times the compile time of -O0,
  # and the score editor's tests run in 0.4 times theirs. These libraries
  # are optimised as a whole; of the song and the score engine only the
  # sources the long tests' profiles show (CHECK_OPTIMISED in their
  # CMakeLists.txt): the rest of those two libraries at -O0 took 39 s less
  # processor time to compile (93 s against 132 s on a loaded machine), and
  # the tests of song, engine, scores and editing 3 s more to run (53 s
  # against 50 s, one after another on one core of a quiet machine). The
  # layout tables are optimised as a whole since the tests' profiles showed
  # 5 to 9 % of their time there (space lists, the layout store, the field
  # tables' writers): at -O1 its two batches took 31 s more processor time
  # to compile (57 s against 26 s), and the tests ran a tenth faster (the
  # score editor's 126 and 129 s against 136 and 144 s, the editing
  # harness's random structures 39 and 44 s against 44 and 57 s; each pair
  # side by side on a loaded machine), about 60 s less over all the tests.
  # For the other libraries (document among them) the compile time grows
  # about as much as the tests' run time shrinks.
  # -DSONAVIA_CHECK_OPTIMISED=... sets another list.
  if(NOT DEFINED SONAVIA_CHECK_OPTIMISED)
    set(SONAVIA_CHECK_OPTIMISED sonavia_foundation sonavia_canvas sonavia_layout)
  endif()
  # The fuzzing instrumentation: the libraries that the fuzzers link carry it
  # (cmake/Sonavia.cmake), and the fuzzers link them with libFuzzer, the tests
  # and the program without. Edge counters and their table only, without
  # -fsanitize=fuzzer-no-link's comparison and indirect-call tracing: the
  # tests run that tracing too, a call on every comparison in those
  # libraries, and it made them run a quarter to a half longer (one core,
  # least of several runs: the engine's tests 6.7 s against 8.4 s, without
  # any instrumentation 6.6 s; the first of the score editor's four shards
  # 14 s against 22 s). The fuzzers are still led by the edges they reach,
  # and libFuzzer still takes the operands of memcmp and strcmp calls for
  # its mutations; what they lose is the operands of the other comparisons.
  set(SONAVIA_FUZZ_FLAGS -fsanitize-coverage=inline-8bit-counters,pc-table)
  # The libraries are shared in this build (cmake/Sonavia.cmake) and always
  # loaded at start: thread-local data is reached as in a program, not
  # through a call per access.
  set(SONAVIA_LIBRARY_FLAGS -ftls-model=initial-exec)
  # libFuzzer needs the sanitizer runtime of this clang: its archive is
  # looked up where the compiler links it from (linking a test program with
  # it took a tenth of a cold configuration's wall time).
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libclang_rt.fuzzer-${CMAKE_SYSTEM_PROCESSOR}.a
                  OUTPUT_VARIABLE _libfuzzer OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${_libfuzzer}" OR NOT EXISTS "${_libfuzzer}")
    message(FATAL_ERROR "clang cannot link libFuzzer and the sanitizers: the clang runtime "
                        "package is missing (tools/install-deps.sh installs libclang-rt-dev).")
  endif()
else()
  set(SONAVIA_FUZZ_FLAGS)
  set(SONAVIA_LIBRARY_FLAGS)
  set(SONAVIA_TEST_CODE_FLAGS)
  # A program takes from the static libraries only the functions and data it
  # reaches, and names only the shared libraries those use: each function
  # and datum is a section of its own, which the linker drops when nothing
  # refers to it (--gc-sections); lld then leaves out a library that only
  # dropped code used (--as-needed), so that songtool's dump loads no
  # windowing-system library (tools/songtool).
  add_compile_options(-ffunction-sections -fdata-sections)
  find_program(SONAVIA_LLD ld.lld)
  if(NOT SONAVIA_LLD)
    message(FATAL_ERROR "ld.lld not found (tools/install-deps.sh installs lld)")
  endif()
  add_link_options(-fuse-ld=lld LINKER:--gc-sections LINKER:--as-needed)
endif()
