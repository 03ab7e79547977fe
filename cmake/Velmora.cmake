# Shared helpers for the project's targets.

include(${CMAKE_CURRENT_LIST_DIR}/Sanitize.cmake)

# velmora_library(NAME SOURCES ... LIBS ...): one static library per folder.
function(velmora_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  # Includes name their folder from the top ("shell/core/SysParam.h"), so two
  # libraries may hold headers of the same name.
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# The CTest time-out of every test, in seconds: a test that hangs (a real modal
# window, a wait for frames that never come) shows within a minute, with its
# name, instead of holding a CI run for minutes. The slowest test takes a few
# seconds on a loaded machine; one that needs longer is made faster or states
# its own time-out. The instrumented trees run the same code several times
# slower, so their time-out grows with it: the damaged Access copies (some
# 40 s alone, unoptimised and instrumented) take three times that beside
# the rest of the AddressSanitizer run.
if(VELMORA_SANITIZE STREQUAL "thread")
  set(VELMORA_TEST_TIMEOUT 180)
elseif(VELMORA_SANITIZE STREQUAL "address")
  set(VELMORA_TEST_TIMEOUT 240)
else()
  set(VELMORA_TEST_TIMEOUT 60)
endif()

# velmora_test(NAME [SANITIZE] SOURCES ... LIBS ...): a GoogleTest executable
# under CTest. Every test runs offscreen so widget tests need no display.
# SANITIZE puts its tests in the sanitizer run of .ci/run and tools/tsan.sh
# (CTest label "sanitize", built by the target velmora_sanitize_tests): for
# tests of the drive link, of workers and of file readers.
function(velmora_test name)
  cmake_parse_arguments(ARG "SANITIZE" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} velmora_test_support GTest::gmock GTest::gtest)
  if(VELMORA_SANITIZE STREQUAL "thread")
    # Tells ThreadSanitizer how Qt orders calls handed between threads (see the file).
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/TsanQtOrder.cpp)
    target_link_libraries(${name} PRIVATE ${CMAKE_DL_LIBS})
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set(labels)
  if(ARG_SANITIZE)
    set(labels LABELS sanitize)
    add_dependencies(velmora_sanitize_tests ${name})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT ${VELMORA_TEST_TIMEOUT} ${labels})
  # The test main knows the program folder and the source tree (see TestMain.cpp).
endfunction()
