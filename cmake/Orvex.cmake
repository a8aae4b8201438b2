# Build conventions shared by every target of the suite.

# The program folder: executables, shared libraries and the resources they read.
set(ORVEX_PROGRAM_DIR ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${ORVEX_PROGRAM_DIR})
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${ORVEX_PROGRAM_DIR})
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)
set(CMAKE_INSTALL_RPATH "$ORIGIN")

add_compile_options(-Wall -Wextra)
if(ORVEX_WERROR)
  add_compile_options(-Werror)
endif()

if(ORVEX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # GCC's flow analysis under the sanitizers reports false uninitialised reads in the standard library.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
  # Programs keep graphics driver modules loaded, so that LeakSanitizer can still see what they hold.
  add_library(orvex_keep_drivers_loaded OBJECT ${CMAKE_SOURCE_DIR}/scripts/sanitizer/keep_drivers_loaded.cpp)
  set(program "$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>")
  link_libraries("$<${program}:orvex_keep_drivers_loaded>" "$<${program}:${CMAKE_DL_LIBS}>")
  add_link_options("$<${program}:LINKER:--export-dynamic-symbol=dlclose>")
endif()

find_package(Threads REQUIRED)

if(ORVEX_BUILD_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

if(ORVEX_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

# orvex_add_test(name SOURCES ... [LIBS ...] [ENVIRONMENT VAR=value ...] [LAUNCHER command ...]
#                [TIMEOUT seconds] [PROCESSORS count])
# One GoogleTest executable linked with tests/support; every test case becomes a ctest entry so
# ctest can run them in parallel, under the name the program itself gives it: with pretty values
# CMake appends the bytes of a parameter it cannot print, which differ from build to build.
# PROCESSORS is how many of ctest's parallel slots each case takes: cases that hold camera-sized
# pictures under the sanitizers take half a gigabyte or more each, and a slot per case ran the
# machine out of memory.
function(orvex_add_test name)
  cmake_parse_arguments(arg "" "TIMEOUT;PROCESSORS" "SOURCES;LIBS;ENVIRONMENT;LAUNCHER" ${ARGN})
  if(NOT ORVEX_BUILD_TESTS)
    return()
  endif()
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 300)
  endif()
  if(NOT arg_PROCESSORS)
    set(arg_PROCESSORS 1)
  endif()
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBS} orvex_test_support orvex_test_runtime GTest::gtest GTest::gmock
    GTest::gtest_main Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # Tests run through env(1) so that any number of variables reach them: a list given as the
  # ENVIRONMENT property is split apart on its way through test discovery. A launcher (a command
  # and its arguments) runs the test inside it.
  set(emulator env ORVEX_PROGRAM_DIR=${ORVEX_PROGRAM_DIR} ORVEX_SOURCE_DIR=${CMAKE_SOURCE_DIR} ${arg_ENVIRONMENT}
    ${arg_LAUNCHER})
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${emulator}")
  # A sanitizer build lists its tests slowly on a loaded machine: five seconds, the default, ran out.
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    TEST_PREFIX "${name}."
    NO_PRETTY_VALUES
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    PROPERTIES TIMEOUT ${arg_TIMEOUT} PROCESSORS ${arg_PROCESSORS})
endfunction()

# orvex_add_benchmark(name SOURCES ... [LIBS ...]): built with the tests, run by scripts/bench.
# With the tests, ctest also runs each benchmark program once, briefly ("<name>.brief"), so that
# one that crashes, hangs or fails its own checks is seen; its figures mean nothing there, and
# ORVEX_BENCH_BRIEF tells the benchmarks to make small inputs (bench_support/brief_run.h).
# A benchmark that stops with state.SkipWithError still lets its program exit with 0, so the
# entry fails on the line Google Benchmark prints for it.
function(orvex_add_benchmark name)
  cmake_parse_arguments(arg "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT ORVEX_BUILD_BENCH)
    return()
  endif()
  add_executable(${name} ${arg_SOURCES})
  # A runtime folder of its own (orvex_test_runtime), as every test has: benchmark programs run side
  # by side too, and their engines would otherwise reach each other's image servers.
  target_link_libraries(${name} PRIVATE ${arg_LIBS} orvex_test_runtime benchmark::benchmark benchmark::benchmark_main
    Threads::Threads)
  # The shared benchmark helpers are headers there (and the orvex_bench_support library).
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/bench/support/include)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  if(ORVEX_BUILD_TESTS)
    add_test(NAME ${name}.brief
      COMMAND env ORVEX_PROGRAM_DIR=${ORVEX_PROGRAM_DIR} ORVEX_BENCH_BRIEF=1 $<TARGET_FILE:${name}>
        --benchmark_min_time=0.005 --benchmark_repetitions=1
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
    set_tests_properties(${name}.brief PROPERTIES TIMEOUT 900 LABELS bench FAIL_REGULAR_EXPRESSION "ERROR OCCURRED")
  endif()
endfunction()

# The contents of resources/ (skins, translations, device files, fonts, config template)
# live beside the executables, where the programs look for them.
function(orvex_copy_resources)
  if(EXISTS ${CMAKE_SOURCE_DIR}/resources)
    add_custom_target(resources ALL
      COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/resources ${ORVEX_PROGRAM_DIR}
      COMMENT "Copying resources into the program folder")
  endif()
endfunction()
