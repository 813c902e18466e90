# Writes the man page of varnhold-msg with help2man, from the tool's own --help and --version. help2man reads
# only the top-level --help, so a COMMANDS section made of every subcommand's --help (the subcommands as the
# top-level help lists them) goes in through help2man's include file.
#
#   cmake -DTOOL=<varnhold-msg> -DHELP2MAN=<help2man> -DOUTPUT=<dir>/varnhold-msg.1 [-DGZIP=<gzip>] \
#         -P ManPage.cmake
#
# With GZIP the page is also written compressed, as OUTPUT.gz.
cmake_minimum_required(VERSION 3.25)

foreach(variable TOOL HELP2MAN OUTPUT)
    if(NOT ${variable})
        message(FATAL_ERROR "ManPage.cmake: ${variable} is not set")
    endif()
endforeach()

function(run_tool output)
    execute_process(COMMAND "${TOOL}" ${ARGN} OUTPUT_VARIABLE text RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "'${TOOL} ${ARGN}' failed (${result})")
    endif()
    set(${output} "${text}" PARENT_SCOPE)
endfunction()

# The help text as a CMake list of lines. Semicolons and square brackets mean something to CMake lists, so
# they travel as placeholders until roff() writes a line.
function(split_lines output text)
    string(REPLACE ";" "@semicolon@" text "${text}")
    string(REPLACE "[" "@open@" text "${text}")
    string(REPLACE "]" "@close@" text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    set(${output} "${lines}" PARENT_SCOPE)
endfunction()

# Plain text for roff: a backslash is written \e, and a line must not begin with a control character (. or ')
# nor with what help2man's include file reads as a section ([) or a pattern (/).
function(roff output text)
    string(REPLACE "\\" "\\e" text "${text}")
    if(text MATCHES "^[.'/]" OR text MATCHES "^@open@")
        string(PREPEND text "\\&")
    endif()
    string(REPLACE "@semicolon@" ";" text "${text}")
    string(REPLACE "@open@" "[" text "${text}")
    string(REPLACE "@close@" "]" text "${text}")
    set(${output} "${text}" PARENT_SCOPE)
endfunction()

# An option or positional argument in bold, with roff's minus signs.
function(roff_term output text)
    roff(text "${text}")
    string(REPLACE "-" "\\-" text "${text}")
    set(${output} "\\fB${text}\\fR" PARENT_SCOPE)
endfunction()

# One subcommand's --help as roff: the usage line as a subsection, its options as tagged paragraphs (CLI11
# writes each as the option, two or more spaces and the text, or the text alone on indented lines below),
# everything else as filled paragraphs.
function(command_section output command)
    run_tool(help ${command} --help)
    split_lines(lines "${help}")
    set(usage "")
    set(description "")
    set(body "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^Usage: (.*)$")
            roff(usage "${CMAKE_MATCH_1}")
        elseif(usage STREQUAL "")
            # The lines before the usage line describe the command.
            roff(text "${line}")
            string(APPEND description "${text}\n")
        elseif(line MATCHES "^  ([^ ]+( [^ ]+)*)  +([^ ].*)$")
            roff_term(term "${CMAKE_MATCH_1}")
            roff(text "${CMAKE_MATCH_3}")
            string(APPEND body ".TP\n${term}\n${text}\n")
        elseif(line MATCHES "^  ([^ ]+( [^ ]+)*)$")
            roff_term(term "${CMAKE_MATCH_1}")
            string(APPEND body ".TP\n${term}\n")
        elseif(line MATCHES "^   +([^ ].*)$")
            roff(text "${CMAKE_MATCH_1}")
            string(APPEND body "${text}\n")
        elseif(line MATCHES "^([A-Z][A-Za-z ]*):$")
            string(APPEND body ".PP\n\\fB${CMAKE_MATCH_1}:\\fR\n")
        elseif(line STREQUAL "")
            string(APPEND body ".PP\n")
        else()
            roff(text "${line}")
            string(APPEND body "${text}\n")
        endif()
    endforeach()
    # Empty paragraphs (blank lines next to each other or at the end) mean nothing.
    string(REGEX REPLACE "(\\.PP\n)+" ".PP\n" body "${body}")
    string(REGEX REPLACE "\\.PP\n$" "" body "${body}")
    set(${output} ".SS \"${usage}\"\n${description}${body}" PARENT_SCOPE)
endfunction()

run_tool(help --help)
split_lines(lines "${help}")
set(commands "")
set(in_commands FALSE)
foreach(line IN LISTS lines)
    if(line STREQUAL "Subcommands:")
        set(in_commands TRUE)
    elseif(in_commands AND line MATCHES "^  ([a-z][a-z0-9-]*)( |$)")
        list(APPEND commands ${CMAKE_MATCH_1})
    elseif(in_commands AND line STREQUAL "")
        break()
    endif()
endforeach()
if(NOT commands)
    message(FATAL_ERROR "'${TOOL} --help' lists no subcommands")
endif()

set(include "[COMMANDS]\n")
foreach(command IN LISTS commands)
    command_section(section ${command})
    string(APPEND include "${section}")
endforeach()
file(WRITE "${OUTPUT}.h2m" "${include}")

get_filename_component(name "${TOOL}" NAME)
execute_process(
    COMMAND "${HELP2MAN}" --no-info --section=1
        "--name=list, decode and encode Varnhold message payloads"
        "--include=${OUTPUT}.h2m" "--output=${OUTPUT}" "${TOOL}"
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "help2man failed (${result}) on ${TOOL}")
endif()

if(GZIP)
    # -n: no file name or time stamp inside, so that the same page compresses to the same bytes.
    execute_process(COMMAND "${GZIP}" -9 -n -c "${OUTPUT}" OUTPUT_FILE "${OUTPUT}.gz" RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "gzip failed (${result}) on ${OUTPUT}")
    endif()
endif()
