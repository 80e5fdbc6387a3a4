# Corrects the parameter descriptions that JUCE's LV2 wrapper writes into dsp.ttl, run after the
# wrapper has generated them:  cmake -DTTL=<bundle>/dsp.ttl -P <this>
#
# Every enumerated parameter (the choices, the switches and "Arp Octaves") is touched, nothing else
# (Lv2ValidityFixes.cmake runs next and removes the port property that marks them here):
#  - Its type. The wrapper declares every parameter as a float, so a host that builds its controls
#    from the type (Ardour does) shows a switch as a 0..1 slider and a choice as a continuous one.
#    A switch is declared a boolean and the others integers; the plug-in reads any numeric value a
#    host sends, whatever the declared type.
#  - The values of its scale points. JUCE 7 writes them on the normalised 0..1 scale although the
#    range and the values that travel are plain ones, so a host that offers "Waveform" as a list
#    would set 0.2 for "Sawtooth" instead of 1. The points are evenly spaced over the range, in
#    order, so the n-th of N is minimum + n (maximum - minimum) / (N - 1): what JUCE 8 writes, so
#    there this changes nothing.

file(READ "${TTL}" text)

# CMake lists split on ';' outside square brackets: hide both before splitting into blocks.
string(REPLACE ";" "<sc>" text "${text}")
string(REPLACE "[" "<lb>" text "${text}")
string(REPLACE "]" "<rb>" text "${text}")
string(REPLACE "\n\n" ";" blocks "${text}")

function(rescale_scale_points block out)
    if(NOT block MATCHES "lv2:minimum ([-0-9]+)[ \t]*<sc>.*lv2:maximum ([-0-9]+)[ \t]*<sc>")
        message(FATAL_ERROR "Lv2TurtleFixes: no whole-number range in an enumerated parameter:\n${block}")
    endif()
    set(minimum "${CMAKE_MATCH_1}")
    set(maximum "${CMAKE_MATCH_2}")

    string(REPLACE "rdf:value " ";" parts "${block}")
    list(LENGTH parts count)
    math(EXPR last "${count} - 2") # parts holds the text before the first point as well
    math(EXPR span "${maximum} - ${minimum}")
    if(last LESS 1)
        message(FATAL_ERROR "Lv2TurtleFixes: fewer than two scale points:\n${block}")
    endif()
    math(EXPR remainder "${span} % ${last}")
    if(NOT remainder EQUAL 0)
        message(FATAL_ERROR "Lv2TurtleFixes: scale points would not fall on whole numbers:\n${block}")
    endif()

    list(GET parts 0 result)
    foreach(index RANGE 0 ${last})
        math(EXPR partIndex "${index} + 1")
        math(EXPR value "${minimum} + ${index} * ${span} / ${last}")
        list(GET parts ${partIndex} part)
        string(REGEX REPLACE "^[-0-9.e]+" "${value}" part "${part}")
        string(APPEND result "rdf:value ${part}")
    endforeach()
    set(${out} "${result}" PARENT_SCOPE)
endfunction()

set(fixed "")
foreach(block IN LISTS blocks)
    if(block MATCHES "^plug:" AND block MATCHES "lv2:portProperty lv2:enumeration")
        if(block MATCHES "lv2:toggled")
            string(REPLACE "rdfs:range atom:Float" "rdfs:range atom:Bool" block "${block}")
        else()
            string(REPLACE "rdfs:range atom:Float" "rdfs:range atom:Int" block "${block}")
        endif()
        rescale_scale_points("${block}" block)
    endif()
    list(APPEND fixed "${block}")
endforeach()

list(JOIN fixed "\n\n" text)
string(REPLACE "<sc>" ";" text "${text}")
string(REPLACE "<lb>" "[" text "${text}")
string(REPLACE "<rb>" "]" text "${text}")
file(WRITE "${TTL}" "${text}")
