# Shared build helpers of the station.

set(SKYHOLD_QT_COMPONENTS Core Gui Widgets Qml Quick QuickControls2 Network SerialPort
    Bluetooth Sql Svg TextToSpeech Xml Positioning Concurrent Test QuickTest Multimedia)
find_package(Qt5 5.15 REQUIRED COMPONENTS ${SKYHOLD_QT_COMPONENTS})

set(SKYHOLD_TESTDATA_DIR "${CMAKE_SOURCE_DIR}/../shared/testdata" CACHE PATH
    "Real logs, firmware files, parameter files and captures used by tests")

# Warnings for our own code only (vendored and generated code is built without them).
function(skyhold_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# One static library per subsystem folder: every .cpp/.h directly in the folder
# (and in the listed extra subfolders) is part of it.
#   skyhold_subsystem(NAME link DEPS sk_app Qt5::SerialPort SUBDIRS ...)
function(skyhold_subsystem)
  cmake_parse_arguments(S "" "NAME" "DEPS;SUBDIRS" ${ARGN})
  set(dirs ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(d IN LISTS S_SUBDIRS)
    list(APPEND dirs ${CMAKE_CURRENT_SOURCE_DIR}/${d})
  endforeach()
  set(srcs)
  foreach(d IN LISTS dirs)
    file(GLOB found CONFIGURE_DEPENDS ${d}/*.cpp ${d}/*.h ${d}/*.c ${d}/*.qrc)
    list(APPEND srcs ${found})
  endforeach()
  if(NOT srcs)
    set(placeholder ${CMAKE_CURRENT_BINARY_DIR}/sk_${S_NAME}_empty.cpp)
    file(WRITE ${placeholder} "// no sources yet\n")
    list(APPEND srcs ${placeholder})
  endif()
  add_library(sk_${S_NAME} STATIC ${srcs})
  target_include_directories(sk_${S_NAME} PUBLIC ${dirs})
  target_link_libraries(sk_${S_NAME} PUBLIC ${S_DEPS})
  skyhold_warnings(sk_${S_NAME})
endfunction()

# Gives every test of the calling folder a home folder of its own. The
# station keeps some choices in the user's settings store (under QTest one
# file per user) and exports into ~/Downloads: two suites running side by
# side, such as a suite and its masked run, or one suite from two build
# folders, would otherwise change each other's files between a case's set-up
# and its check.
function(skyhold_isolate_test_homes)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(t IN LISTS tests)
    set(home ${CMAKE_BINARY_DIR}/test-homes/${t})
    file(MAKE_DIRECTORY ${home})
    set_property(TEST ${t} APPEND PROPERTY ENVIRONMENT_MODIFICATION "HOME=set:${home}")
  endforeach()
endfunction()

# A Qt Test suite registered with CTest, run headless. With PARTS, its entry
# runs the test functions that no entry of skyhold_add_test_part takes.
#   skyhold_add_test(NAME tst_settings SOURCES a.cpp LIBS sk_app [PARTS])
function(skyhold_add_test)
  cmake_parse_arguments(T "PARTS" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  # Every suite may point the station at a server that is not there.
  target_link_libraries(${T_NAME} PRIVATE Qt5::Test sk_refusingport ${T_LIBS})
  target_compile_definitions(${T_NAME} PRIVATE
      SKYHOLD_TESTDATA_DIR="${SKYHOLD_TESTDATA_DIR}"
      SKYHOLD_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      SKYHOLD_BINARY_DIR="${CMAKE_BINARY_DIR}")
  skyhold_warnings(${T_NAME})
  # A limit catches a suite that hangs, not one a loaded machine slows: the
  # longest suites take twice their time with twice as many runs as cores.
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 900)
  endif()
  if(T_PARTS)
    # The parts' functions are known once the folder is read: the generator
    # expression is evaluated then.
    math(EXPR limit "${T_TIMEOUT} - 30")
    add_test(NAME ${T_NAME} COMMAND ${CMAKE_COMMAND} -DSUITE=$<TARGET_FILE:${T_NAME}>
        "-DEXCLUDE=$<TARGET_PROPERTY:${T_NAME},SKYHOLD_TEST_PARTS>" -DLIMIT=${limit}
        -P ${CMAKE_SOURCE_DIR}/cmake/RunRestOfSuite.cmake)
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  endif()
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT}
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=*.debug=false")
  # Once the folder has registered all its tests (its masked runs included).
  get_property(homes_scheduled DIRECTORY PROPERTY SKYHOLD_TEST_HOMES_SCHEDULED)
  if(NOT homes_scheduled)
    set_property(DIRECTORY PROPERTY SKYHOLD_TEST_HOMES_SCHEDULED TRUE)
    cmake_language(DEFER CALL skyhold_isolate_test_homes)
  endif()
endfunction()

# One more CTest entry of a long suite added with PARTS: a group of its test
# functions (Qt Test takes their names as arguments; an unknown name fails
# the entry) and, with SHARE "k/n", every n-th row of their data from the
# k-th (the suite reads SKYHOLD_WALK_SHARE). The suite's own entry runs the
# functions no part takes. The entries run side by side, so the longest of
# them, not the whole suite, sets how long a run takes; a high COST starts
# them first.
#   skyhold_add_test_part(tst_x NAME tst_x_g FUNCTIONS g [SHARE 0/2] [COST 900] [TIMEOUT 900])
function(skyhold_add_test_part suite)
  cmake_parse_arguments(P "" "NAME;SHARE;COST;TIMEOUT" "FUNCTIONS" ${ARGN})
  if(NOT P_TIMEOUT)
    set(P_TIMEOUT 900)
  endif()
  set_property(TARGET ${suite} APPEND PROPERTY SKYHOLD_TEST_PARTS ${P_FUNCTIONS})
  set(env "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=*.debug=false")
  if(P_SHARE)
    list(APPEND env "SKYHOLD_WALK_SHARE=${P_SHARE}")
  endif()
  add_test(NAME ${P_NAME} COMMAND ${suite} ${P_FUNCTIONS})
  set_tests_properties(${P_NAME} PROPERTIES TIMEOUT ${P_TIMEOUT} ENVIRONMENT "${env}")
  if(P_COST)
    set_tests_properties(${P_NAME} PROPERTIES COST ${P_COST})
  endif()
endfunction()

# The suite run again with the link mask and command offset set, so that its
# frames are checked as a masked link with shifted command numbers carries them.
#   skyhold_add_masked_run(tst_x [MASK 165] [OFFSET 1000] [TIMEOUT 900])
function(skyhold_add_masked_run suite)
  cmake_parse_arguments(M "" "MASK;OFFSET;TIMEOUT" "" ${ARGN})
  if(NOT M_MASK)
    set(M_MASK 165)
  endif()
  if(NOT M_OFFSET)
    set(M_OFFSET 1000)
  endif()
  if(NOT M_TIMEOUT)
    set(M_TIMEOUT 900)
  endif()
  add_test(NAME ${suite}_masked COMMAND ${suite})
  set_tests_properties(${suite}_masked PROPERTIES TIMEOUT ${M_TIMEOUT}
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=*.debug=false;SKYHOLD_TEST_LINK_MASK=${M_MASK};SKYHOLD_TEST_COMMAND_OFFSET=${M_OFFSET}")
endfunction()

# Adds every immediate subfolder of DIR that has a CMakeLists.txt, so that each
# tool, benchmark or test folder stands on its own.
function(skyhold_add_children dir)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
