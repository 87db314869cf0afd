# The station's MAVLink C headers, generated at build time from the vendored
# XML definitions and the station's own dialect (src/link/msgdefs/skyhold.xml).
# Code includes <skyhold/mavlink.h> and links the INTERFACE target sk_mavlink.

find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(SKYHOLD_MAVLINK_XML_DIR ${CMAKE_SOURCE_DIR}/third_party/mavlink/message_definitions/v1.0)
set(SKYHOLD_MAVLINK_DIALECT ${CMAKE_SOURCE_DIR}/src/link/msgdefs/skyhold.xml)
set(SKYHOLD_MAVLINK_OUT ${CMAKE_BINARY_DIR}/generated/mavlink)
set(SKYHOLD_MAVGEN ${CMAKE_SOURCE_DIR}/tools/mavgen/mavgen.py)

file(GLOB _mavlink_xml CONFIGURE_DEPENDS ${SKYHOLD_MAVLINK_XML_DIR}/*.xml)
file(GLOB _mavgen_runtime CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/mavgen/runtime/*.h)

# Every header the generator writes is declared, so that a change to one
# rebuilds its users in the same build; unchanged headers keep their time stamp.
set(_mavgen_args -I ${SKYHOLD_MAVLINK_XML_DIR} ${SKYHOLD_MAVLINK_DIALECT})
execute_process(
  COMMAND ${Python3_EXECUTABLE} ${SKYHOLD_MAVGEN} --list --output ${SKYHOLD_MAVLINK_OUT} ${_mavgen_args}
  OUTPUT_VARIABLE _mavlink_headers
  RESULT_VARIABLE _mavgen_result
  OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT _mavgen_result EQUAL 0)
  message(FATAL_ERROR "mavgen could not read the MAVLink definitions")
endif()
string(REPLACE "\n" ";" _mavlink_headers "${_mavlink_headers}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${SKYHOLD_MAVGEN} ${_mavlink_xml} ${SKYHOLD_MAVLINK_DIALECT})

set(_mavlink_stamp ${SKYHOLD_MAVLINK_OUT}/generated.stamp)
add_custom_command(
  OUTPUT ${_mavlink_stamp}
  BYPRODUCTS ${_mavlink_headers}
  COMMAND ${Python3_EXECUTABLE} ${SKYHOLD_MAVGEN}
          --output ${SKYHOLD_MAVLINK_OUT} --stamp ${_mavlink_stamp} ${_mavgen_args}
  DEPENDS ${SKYHOLD_MAVGEN} ${_mavgen_runtime} ${_mavlink_xml} ${SKYHOLD_MAVLINK_DIALECT}
  COMMENT "Generating MAVLink headers"
  VERBATIM)
add_custom_target(sk_mavlink_generate DEPENDS ${_mavlink_stamp})

# The folder must exist at configure time for the include directory to be accepted.
file(MAKE_DIRECTORY ${SKYHOLD_MAVLINK_OUT})
add_library(sk_mavlink INTERFACE)
target_include_directories(sk_mavlink INTERFACE ${SKYHOLD_MAVLINK_OUT})
add_dependencies(sk_mavlink sk_mavlink_generate)
