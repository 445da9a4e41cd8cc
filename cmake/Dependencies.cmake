# Packages the build needs; each missing one stops the configuration at once
# with the package that provides it (tools/install-deps.sh installs them all).

macro(_sonavia_require_pkg prefix module package)
  pkg_check_modules(${prefix} QUIET IMPORTED_TARGET ${module})
  if(NOT ${prefix}_FOUND)
    message(FATAL_ERROR "${module} not found (pkg-config module '${module}'); "
                        "install the Debian package ${package} or run tools/install-deps.sh.")
  endif()
endmacro()

# Two of the packages' checks configure, compile and link a test program each
# (in all about 1.5 s of processor time and 3 to 7 s of a cold configuration
# on a loaded machine): whether the C library holds the threads (Threads) and
# whether std::atomic needs a library (Qt). Both are known on x86-64 with
# glibc 2.34 or later, where the answer is yes and no.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64" AND EXISTS /usr/include/features.h)
  file(STRINGS /usr/include/features.h _glibc REGEX "^#define[ \t]+__GLIBC(_MINOR)?__[ \t]+[0-9]+")
  if(_glibc MATCHES "__GLIBC__[ \t]+([0-9]+).*__GLIBC_MINOR__[ \t]+([0-9]+)")
    if("${CMAKE_MATCH_1}.${CMAKE_MATCH_2}" VERSION_GREATER_EQUAL 2.34)
      set(CMAKE_HAVE_LIBC_PTHREAD 1 CACHE INTERNAL "The C library holds the threads (glibc 2.34 or later)")
      set(HAVE_STDATOMIC 1 CACHE INTERNAL "std::atomic needs no library on x86-64")
    endif()
  endif()
endif()

find_package(PkgConfig QUIET)
if(NOT PkgConfig_FOUND)
  message(FATAL_ERROR "pkg-config not found; install the Debian package pkg-config or run tools/install-deps.sh.")
endif()
_sonavia_require_pkg(RTMIDI rtmidi librtmidi-dev)
_sonavia_require_pkg(ALSA alsa libasound2-dev)
_sonavia_require_pkg(FLUIDSYNTH fluidsynth libfluidsynth-dev)
# fluidsynth asks for _XOPEN_SOURCE=600; C++ builds define _GNU_SOURCE, which
# sets 700 over it anyway, and the differing value would keep the midi library
# from the shared precompiled header.
get_target_property(_fluidsynth_options PkgConfig::FLUIDSYNTH INTERFACE_COMPILE_OPTIONS)
if(_fluidsynth_options)
  list(FILTER _fluidsynth_options EXCLUDE REGEX "^-D_XOPEN_SOURCE=")
  set_target_properties(PkgConfig::FLUIDSYNTH PROPERTIES INTERFACE_COMPILE_OPTIONS "${_fluidsynth_options}")
endif()

find_package(Qt6 QUIET COMPONENTS Core Gui Widgets PrintSupport Svg Test Network)
if(NOT Qt6_FOUND)
  message(FATAL_ERROR "Qt 6 (Core Gui Widgets PrintSupport Svg Test) not found; install the Debian "
                      "packages qt6-base-dev and qt6-svg-dev or run tools/install-deps.sh.")
endif()
# moc runs only for the libraries that declare meta-objects (sonavia_library).
set(CMAKE_AUTOMOC OFF)
# moc reads only the project's headers (cmake/moc.sh.in), which test no
# compiler's macros: the compiler's predefined macros, one compiler run per
# target, are left out.
set(CMAKE_AUTOMOC_COMPILER_PREDEFINES OFF)
find_package(Threads REQUIRED)
find_package(Cups QUIET)
if(NOT Cups_FOUND)
  message(FATAL_ERROR "libcups not found; install the Debian package libcups2-dev or run tools/install-deps.sh.")
endif()
find_package(JPEG QUIET)
if(NOT JPEG_FOUND)
  message(FATAL_ERROR "libjpeg not found; install the Debian package libjpeg-dev or run tools/install-deps.sh.")
endif()

if(SONAVIA_TESTS)
  find_package(GTest QUIET)
  if(NOT GTest_FOUND OR NOT TARGET GTest::gmock)
    message(FATAL_ERROR "GoogleTest not found; install the Debian packages libgtest-dev and "
                        "libgmock-dev or run tools/install-deps.sh.")
  endif()
endif()
if(SONAVIA_BENCH)
  find_package(benchmark QUIET)
  if(NOT benchmark_FOUND)
    message(FATAL_ERROR "Google Benchmark not found; install the Debian package libbenchmark-dev, "
                        "run tools/install-deps.sh or configure with -DSONAVIA_BENCH=OFF.")
  endif()
endif()
