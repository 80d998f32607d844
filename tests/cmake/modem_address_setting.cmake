# The modem address setting, in script mode:
#   cmake -DSOURCE_DIR=<source tree> -DSCRATCH=<empty directory> -P modem_address_setting.cmake
# The shipped default is the modem's own address; configure accepts a host
# name or an address and refuses anything else, before it has built anything.
cmake_minimum_required(VERSION 3.18)
include(${SOURCE_DIR}/cmake/modem_address.cmake)

set(failures "")

# Where cable modems answer. Packages and the release exe are built with the
# default, so changing it changes every shipped program.
file(READ "${SOURCE_DIR}/CMakeLists.txt" project_file)
if(NOT project_file MATCHES "set\\(MODEMPROBE_MODEM_ADDRESS \"([^\"]*)\" CACHE")
  string(APPEND failures "\n  no default for MODEMPROBE_MODEM_ADDRESS found in CMakeLists.txt")
elseif(NOT CMAKE_MATCH_1 STREQUAL "192.168.100.1")
  string(APPEND failures "\n  the shipped default is ${CMAKE_MATCH_1}, not 192.168.100.1")
endif()

set(accepted 192.168.100.1 10.0.0.1 0.0.0.0 255.255.255.255 modem modem-1.lan MODEM.Lan a
    xn--mdem-1ra.example 1host [::1] [::] [fe80::1:AbCd] [1:2:3:4:5:6:7:8] [::ffff:c0a8:6401]
    [1::] [1:2:3:4:5:6:7::])
set(refused "" "10.0.0.1/x y" "10.0.0.1:8080" "modem:80" "10.0.0.256" "10.0.0" "10.0.0.1.2"
    "1.2.3.0004" "10.0.0.1 " " modem" "modem." ".modem" "mo..dem" "-modem" "modem-" "host_name"
    "user@modem" "modem/status" "modem?x" "modem#x" "http://modem" "héte" "::1" "[::1"
    "[::1]:80" "[]" "[::g]" "[1234]" "[1:2]" "[1::2::3]" "[:::1]" "[:1::2]" "[1::2:]"
    "[1:2:3:4:5:6:7:8:9]" "[12345::1]" "[1:2:3:4:5:6:7:8::]")
string(REPEAT "a" 64 long_label)
list(APPEND refused "${long_label}.lan")
foreach(value IN LISTS accepted)
  modemprobe_is_modem_address("${value}" ok)
  if(NOT ok)
    string(APPEND failures "\n  '${value}' is refused")
  endif()
endforeach()
foreach(value IN LISTS refused)
  modemprobe_is_modem_address("${value}" ok)
  if(ok)
    string(APPEND failures "\n  '${value}' is accepted")
  endif()
endforeach()

# The project itself stops with a bad value and says why.
file(REMOVE_RECURSE "${SCRATCH}")
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${SCRATCH}
                        "-DMODEMPROBE_MODEM_ADDRESS=10.0.0.1/x y"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
file(REMOVE_RECURSE "${SCRATCH}")
if(result EQUAL 0 OR NOT output MATCHES "MODEMPROBE_MODEM_ADDRESS \"10.0.0.1/x y\" is not a host")
  string(APPEND failures "\n  configure with 10.0.0.1/x y: exit ${result}:\n${output}")
endif()

if(failures)
  message(FATAL_ERROR "modem address setting:${failures}")
endif()
