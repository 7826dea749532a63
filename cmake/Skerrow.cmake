# Shared build settings: warnings, sanitizers and the helpers every folder uses.

set(SKERROW_WARNINGS -Wall -Wextra)
if(SKERROW_WERROR)
  list(APPEND SKERROW_WARNINGS -Werror)
endif()

if(SKERROW_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "SKERROW_FUZZ needs clang's libFuzzer: configure with -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
endif()

# The fuzz targets always run under the sanitizers, and UB must end the run as a crash would, or libFuzzer
# never records it. A build with both SKERROW_SANITIZE and SKERROW_FUZZ (./test's) compiles every library
# once for the test suites and the fuzz targets alike.
set(SKERROW_SANITIZER_FLAGS "")
if(SKERROW_SANITIZE OR SKERROW_FUZZ)
  set(SKERROW_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_compile_options(${SKERROW_SANITIZER_FLAGS})
  add_link_options(${SKERROW_SANITIZER_FLAGS})
endif()

# Coverage for libFuzzer's guidance goes into the code under fuzzing (the src/ libraries) and the fuzz
# targets; only the fuzz targets link the fuzzer's main (-fsanitize=fuzzer). Test executables link the
# instrumented libraries too: the sanitizer runtime supplies the coverage hooks they call.
set(SKERROW_FUZZ_INSTRUMENT "")
if(SKERROW_FUZZ AND SKERROW_FUZZ_COVERAGE)
  set(SKERROW_FUZZ_INSTRUMENT -fsanitize=fuzzer-no-link)
endif()

# ./test compiles the libraries in batches (one translation unit per SKERROW_UNITY_BATCH sources): each
# header is parsed once per batch rather than once per source, which is most of the sanitizer build's time
# on few cores. Names at file scope must then differ between the sources of a folder (two anonymous-namespace
# helpers of one name clash). Tests, tools and the release build stay one source per unit.
option(SKERROW_UNITY "Compile each library's sources in batches" OFF)
set(SKERROW_UNITY_BATCH 8 CACHE STRING "Sources per batch when SKERROW_UNITY is on")

# skerrow_library(<name> SOURCES ... DEPENDS ...): one static library per src/ folder.
# Every library sees src/ as its include root, so includes read "core/DirLoader.h".
function(skerrow_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;SYSTEM_DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${SKERROW_WARNINGS} ${SKERROW_FUZZ_INSTRUMENT})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} ${ARG_SYSTEM_DEPENDS})
  if(SKERROW_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${SKERROW_UNITY_BATCH})
  endif()
endfunction()

# The suites check behaviour, not speed, and most of their code is GoogleTest's macros; the code under
# test keeps the configuration's level. In the optimised configurations they compile at -O1, which keeps
# g++'s flow-based warnings (uninitialised reads, overflows) at half the compile time of -O3; in the
# Debug ones (the sanitizer and thread-checker builds give Debug -O1) at -O0, half the time of -O1 with
# the sanitizers, whose checks do not depend on the level.
set(SKERROW_TEST_OPTIMIZE $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-O1>$<$<CONFIG:Debug>:-O0>)

# skerrow_test(<name> SOURCES ... DEPENDS ...): one GoogleTest executable, each test its own CTest entry.
function(skerrow_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  # Every suite records the headless device's call log (the program does not): tests/support/RecordDeviceCalls.cpp.
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/RecordDeviceCalls.cpp)
  target_compile_options(${name} PRIVATE ${SKERROW_WARNINGS} ${SKERROW_TEST_OPTIMIZE})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} skerrow_test_support GTest::gmock GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE SKERROW_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  # GoogleTest's headers dominate the compile time of every test file: parse them once per suite.
  target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <gmock/gmock.h> <string> <vector> <memory> <cstdint>)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
                       PROPERTIES ENVIRONMENT "UBSAN_OPTIONS=print_stacktrace=1;ASAN_OPTIONS=detect_leaks=1")
endfunction()

find_package(Threads REQUIRED)

# skerrow_folder_library(<name> DEPENDS ...): the library of a src/ folder from every .cpp in it
# (subfolders included), so adding a source file touches no CMakeLists. Extra generated sources can be
# added afterwards with target_sources.
function(skerrow_folder_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;SYSTEM_DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "// ${name} has no sources yet\n")
    set(sources ${stub})
  endif()
  skerrow_library(${name} SOURCES ${sources} DEPENDS ${ARG_DEPENDS} SYSTEM_DEPENDS ${ARG_SYSTEM_DEPENDS})
endfunction()

# Test files to build, as paths below tests/ (e.g. app/RenderQueueTest.cpp); empty builds them all. The
# thread checker's build (tools/tsan) builds only the files that start threads.
set(SKERROW_TEST_SOURCES "" CACHE STRING "Test files to build, relative to tests/ (empty: every one)")

# skerrow_folder_tests(<name> DEPENDS ...): the test executable of a tests/ folder from every *Test.cpp in it
# (those of SKERROW_TEST_SOURCES only, when it is set).
function(skerrow_folder_tests name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  if(SKERROW_TEST_SOURCES)
    set(chosen "")
    foreach(source IN LISTS sources)
      file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR}/tests ${source})
      if(relative IN_LIST SKERROW_TEST_SOURCES)
        list(APPEND chosen ${source})
      endif()
    endforeach()
    set(sources ${chosen})
  endif()
  if(sources)
    skerrow_test(${name} SOURCES ${sources} DEPENDS ${ARG_DEPENDS})
  endif()
endfunction()
