# Shared build settings: warnings, sanitizers and the helpers every folder uses.

set(SKERROW_WARNINGS -Wall -Wextra)
if(SKERROW_WERROR)
  list(APPEND SKERROW_WARNINGS -Werror)
endif()

set(SKERROW_SANITIZER_FLAGS "")
if(SKERROW_SANITIZE)
  set(SKERROW_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_compile_options(${SKERROW_SANITIZER_FLAGS})
  add_link_options(${SKERROW_SANITIZER_FLAGS})
endif()

if(SKERROW_FUZZ AND SKERROW_FUZZ_COVERAGE)
  # Library code gets coverage instrumentation; only the fuzz targets link the fuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(SKERROW_FUZZ AND NOT SKERROW_SANITIZE)
  # Replaying inputs needs no coverage, but still the sanitizers.
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# skerrow_library(<name> SOURCES ... DEPENDS ...): one static library per src/ folder.
# Every library sees src/ as its include root, so includes read "core/DirLoader.h".
function(skerrow_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;SYSTEM_DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${SKERROW_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} ${ARG_SYSTEM_DEPENDS})
endfunction()

# skerrow_test(<name> SOURCES ... DEPENDS ...): one GoogleTest executable, each test its own CTest entry.
function(skerrow_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${SKERROW_WARNINGS})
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

# skerrow_folder_tests(<name> DEPENDS ...): the test executable of a tests/ folder from every *Test.cpp in it.
function(skerrow_folder_tests name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  if(sources)
    skerrow_test(${name} SOURCES ${sources} DEPENDS ${ARG_DEPENDS})
  endif()
endfunction()
