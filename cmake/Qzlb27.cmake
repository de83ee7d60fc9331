# Helpers shared by every folder: one target per folder, its sources found by name, its tests in
# one executable beside it.

# qzlb27_sources(<out>): the folder's own sources, without tests and benchmarks.
function(qzlb27_sources out)
  file(GLOB _src CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER _src EXCLUDE REGEX "_(test|bench)\\.cpp$")
  set(${out} ${_src} PARENT_SCOPE)
endfunction()

# qzlb27_tests(<target> [libs...]): every *_test.cpp of the folder in one executable
# <target>_tests, linked to the target and the given libraries, each test registered with CTest.
# Fixtures in the folder's testdata/ are found through QZLB27_TESTDATA. A folder whose tests need
# widgets names Qt6::Test among the libraries and gets the shared Qt application of its tests.
function(qzlb27_tests target)
  if(NOT QZLB27_TESTS)
    return()
  endif()
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT _tests)
    return()
  endif()
  if("Qt6::Test" IN_LIST ARGN)
    list(APPEND _tests ${PROJECT_SOURCE_DIR}/tests/support/QtTestApplication.cpp)
  endif()
  add_executable(${target}_tests ${_tests})
  target_link_libraries(${target}_tests PRIVATE ${target} ${ARGN} GTest::gmock GTest::gtest_main)
  target_compile_definitions(${target}_tests PRIVATE
    QZLB27_TESTDATA="${CMAKE_CURRENT_SOURCE_DIR}/testdata"
    QZLB27_BUILD_DIR="${CMAKE_BINARY_DIR}")
  qzlb27_test_environment(${target}_tests)
  gtest_discover_tests(${target}_tests
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120)
endfunction()

# qzlb27_test_environment(<target>): the discovered tests of a test program run in the
# environment every test expects: the offscreen platform, the build folder, and never the
# machine's own registry store (a test that needs one writes its own). The variables go in
# front of the program through `env`: gtest_discover_tests splits a list given as the
# ENVIRONMENT property and keeps only its first variable.
function(qzlb27_test_environment target)
  set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR
    "/usr/bin/env;QT_QPA_PLATFORM=offscreen;QZLB27_BUILD_DIR=${CMAKE_BINARY_DIR};QRN_REGISTRY=${CMAKE_BINARY_DIR}/no-registry.ini;${ARGN}")
endfunction()

# qzlb27_quick_tests(<dir>): every test program under <dir> (a target named *_tests) compiles its
# own code at -Og. Test code is mostly large functions made by the test macros, where -O2 with full
# debug information costs twice the time for nothing a test needs; the libraries under test keep
# the build type's optimisation, so the tests still run the code that ships.
function(qzlb27_quick_tests dir)
  get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(_target IN LISTS _targets)
    get_target_property(_type ${_target} TYPE)
    if(_type STREQUAL "EXECUTABLE" AND _target MATCHES "_tests$")
      target_compile_options(${_target} PRIVATE -Og)
    endif()
  endforeach()
  get_property(_folders DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(_folder IN LISTS _folders)
    qzlb27_quick_tests(${_folder})
  endforeach()
endfunction()
