# Writes the C++ example of README.md to a source file of its own, so that the build compiles it as it
# stands. The example is the ```cpp block right after the one line that starts with `<!-- readme-example`
# (an HTML comment, which the rendered page does not show). A #line directive makes compiler messages
# point at README.md.
#
#   cmake -DREADME=<README.md> -DOUTPUT=<ReadmeExample.cpp> -P ExtractReadmeExample.cmake
cmake_minimum_required(VERSION 3.25)

set(_marker "<!-- readme-example")
set(_fence "```cpp\n")
set(_close "\n```")

if(NOT README OR NOT OUTPUT)
    message(FATAL_ERROR "usage: cmake -DREADME=<README.md> -DOUTPUT=<file.cpp> -P ${CMAKE_CURRENT_LIST_FILE}")
endif()
file(READ "${README}" _text)
# A marker counts only at the start of a line; the leading line break finds it on the first line as well.
set(_text "\n${_text}")

string(FIND "${_text}" "\n${_marker}" _first)
string(FIND "${_text}" "\n${_marker}" _last REVERSE)
if(_first EQUAL -1)
    message(FATAL_ERROR "${README}: no line starts with '${_marker}'; put it right before the ```cpp block "
                        "of the example that the test readme_example builds and runs.")
endif()
if(NOT _first EQUAL _last)
    message(FATAL_ERROR "${README}: more than one line starts with '${_marker}'; mark one example only.")
endif()

# The line after the marker opens the block.
math(EXPR _after_marker "${_first} + 1")
string(SUBSTRING "${_text}" ${_after_marker} -1 _rest)
string(FIND "${_rest}" "\n" _marker_end)
math(EXPR _block_start "${_marker_end} + 1")
string(SUBSTRING "${_rest}" ${_block_start} -1 _rest)
string(LENGTH "${_fence}" _fence_length)
string(SUBSTRING "${_rest}" 0 ${_fence_length} _opening)
if(_marker_end EQUAL -1 OR NOT _opening STREQUAL _fence)
    message(FATAL_ERROR "${README}: the line after '${_marker} ...' must open the example with ```cpp.")
endif()
string(SUBSTRING "${_rest}" ${_fence_length} -1 _rest)

string(FIND "${_rest}" "${_close}" _end)
if(_end EQUAL -1)
    message(FATAL_ERROR "${README}: the ```cpp block after '${_marker} ...' is not closed by ```.")
endif()
string(SUBSTRING "${_rest}" 0 ${_end} _code)
if(NOT _code MATCHES "int main\\(")
    message(FATAL_ERROR "${README}: the marked ```cpp block has no main(); it must be a complete program.")
endif()

# The line of README.md on which the code begins: the marker line (counting the line break put in front
# above as line 0), plus the marker and the fence.
string(SUBSTRING "${_text}" 0 ${_after_marker} _before)
string(REGEX MATCHALL "\n" _breaks "${_before}")
list(LENGTH _breaks _marker_line)
math(EXPR _code_line "${_marker_line} + 2")

file(WRITE "${OUTPUT}" "// Generated from ${README}; edit the example there.\n"
                       "#line ${_code_line} \"${README}\"\n${_code}\n")
