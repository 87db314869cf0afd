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

set(_mavlink_stamp ${SKYHOLD_MAVLINK_OUT}/generated.stamp)
add_custom_command(
  OUTPUT ${_mavlink_stamp} ${SKYHOLD_MAVLINK_OUT}/skyhold/mavlink.h
  COMMAND ${Python3_EXECUTABLE} ${SKYHOLD_MAVGEN}
          --output ${SKYHOLD_MAVLINK_OUT}
          -I ${SKYHOLD_MAVLINK_XML_DIR}
          --stamp ${_mavlink_stamp}
          ${SKYHOLD_MAVLINK_DIALECT}
  DEPENDS ${SKYHOLD_MAVGEN} ${_mavgen_runtime} ${_mavlink_xml} ${SKYHOLD_MAVLINK_DIALECT}
  COMMENT "Generating MAVLink headers"
  VERBATIM)
add_custom_target(sk_mavlink_generate DEPENDS ${_mavlink_stamp})

# The folder must exist at configure time for the include directory to be accepted.
file(MAKE_DIRECTORY ${SKYHOLD_MAVLINK_OUT})
add_library(sk_mavlink INTERFACE)
target_include_directories(sk_mavlink INTERFACE ${SKYHOLD_MAVLINK_OUT})
add_dependencies(sk_mavlink sk_mavlink_generate)
