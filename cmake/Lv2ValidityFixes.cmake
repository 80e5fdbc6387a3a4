# Makes the LV2 description JUCE's wrapper writes valid for lv2_validate, after the wrapper and
# Lv2TurtleFixes.cmake have run:  cmake -DBUNDLE=<bundle folder> -P <this>
#
#  - The factory presets store the program as the property <uri:Program>, which nothing defines:
#    manifest.ttl gains its definition (a label and an integer range), beside the presets.
#  - lv2:portProperty belongs to ports, and the parameters are properties set through patch
#    messages, so it is taken off them. Their kind stays where hosts read it: a switch has the
#    range atom:Bool, a choice atom:Int with one scale point per value.
#  - The doap properties (maintainer, release) describe a doap:Project: the plug-in says it is one.
#  - ui.ttl lists ui:noUserResize (a feature) as extension data, and opts:interface (extension
#    data) as a feature: the first is dropped (the editor does resize), the second stays listed
#    only as the extension data it is.
# What remains outside the bundle's reach: nothing, as of JUCE 7.0.5 and 8.0.12.

function(read_turtle name out)
    if(NOT EXISTS "${BUNDLE}/${name}")
        message(FATAL_ERROR "Lv2ValidityFixes: ${BUNDLE}/${name} is missing")
    endif()
    file(READ "${BUNDLE}/${name}" text)
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Fails the build when a pattern the fix relies on is gone (a newer JUCE writing other text), so
# the description is never silently left invalid.
function(replace_once text pattern replacement out)
    string(FIND "${text}" "${pattern}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "Lv2ValidityFixes: expected text not found: ${pattern}")
    endif()
    string(REPLACE "${pattern}" "${replacement}" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

read_turtle(manifest.ttl manifest)
string(REGEX MATCH "<([^>]+):Program>" program "${manifest}")
if(program AND NOT manifest MATCHES "Program>\n\ta rdf:Property")
    string(APPEND manifest "\n${program}\n\ta <http://www.w3.org/1999/02/22-rdf-syntax-ns#Property> ;\n"
                           "\trdfs:label \"Program\" ;\n\trdfs:comment \"Number of the factory program, from 0\" ;\n"
                           "\trdfs:range xsd:int .\n")
    file(WRITE "${BUNDLE}/manifest.ttl" "${manifest}")
endif()

read_turtle(dsp.ttl dsp)
# A parameter's properties are indented once, a port's twice: only the parameters' go.
string(REGEX REPLACE "\n\tlv2:portProperty [^;\n]+;" "" dsp "${dsp}")
if(NOT dsp MATCHES "a lv2:InstrumentPlugin, doap:Project ;")
    replace_once("${dsp}" "\ta lv2:InstrumentPlugin ;" "\ta lv2:InstrumentPlugin, doap:Project ;" dsp)
endif()
file(WRITE "${BUNDLE}/dsp.ttl" "${dsp}")

read_turtle(ui.ttl ui)
string(REGEX REPLACE "\n\t\tui:noUserResize ," "" ui "${ui}")
string(REGEX REPLACE "\n\t\topts:interface ,(\n\t\topts:options ;)" "\\1" ui "${ui}")
file(WRITE "${BUNDLE}/ui.ttl" "${ui}")
