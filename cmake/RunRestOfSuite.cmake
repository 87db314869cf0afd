# Runs the test functions of SUITE that no entry of its own takes (EXCLUDE,
# a list of names as -functions gives them): a function added to the suite
# runs here without being named anywhere else. Bounded by LIMIT seconds, so
# that the suite never outlives the CTest entry that waits for it.
#   cmake -DSUITE=path -DEXCLUDE=a;b -DLIMIT=870 -P RunRestOfSuite.cmake
cmake_minimum_required(VERSION 3.16)
# A Qt Quick suite lists its functions as debug messages, which the run's
# logging rules may silence.
set(rules "$ENV{QT_LOGGING_RULES}")
unset(ENV{QT_LOGGING_RULES})
execute_process(COMMAND "${SUITE}" -functions OUTPUT_VARIABLE listing ERROR_VARIABLE listing RESULT_VARIABLE rc
                TIMEOUT 120)
set(ENV{QT_LOGGING_RULES} "${rules}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${SUITE} -functions: ${rc}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(rest)
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z_][A-Za-z0-9_:]*)\\(\\)$")
    set(name "${CMAKE_MATCH_1}")
    if(NOT name IN_LIST EXCLUDE)
      list(APPEND rest "${name}")
    endif()
  endif()
endforeach()
if(NOT rest)
  message(FATAL_ERROR "${SUITE}: every function is taken by another entry")
endif()
execute_process(COMMAND "${SUITE}" ${rest} RESULT_VARIABLE rc TIMEOUT ${LIMIT})
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${SUITE}: ${rc}")
endif()
