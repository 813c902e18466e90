# Runs the program built from README.md's example and checks that it succeeds and prints what the text
# beside the example says: the decoded value and the content type, each on a line of its own.
#
#   cmake -DPROGRAM=<readme-example> -P CheckReadmeExample.cmake
cmake_minimum_required(VERSION 3.25)

set(_expected "true\napplication/vnd.kolvenmark.varnhold.boolean+binary\n")

execute_process(COMMAND "${PROGRAM}" RESULT_VARIABLE _result OUTPUT_VARIABLE _output ERROR_VARIABLE _errors)
if(NOT _result STREQUAL "0")
    message(FATAL_ERROR "README example failed (${_result}):\n${_output}${_errors}")
endif()
if(NOT _output STREQUAL _expected)
    message(FATAL_ERROR "README example printed:\n${_output}\ninstead of:\n${_expected}")
endif()
message(STATUS "README example printed:\n${_output}")
