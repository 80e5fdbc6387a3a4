# Warnings for the project's own code. JUCE's own sources are compiled inside the plug-in target
# with JUCE's recommended flags; they are never made fatal (GCC 12 reports false positives there).
add_library(zo_warnings INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(zo_warnings INTERFACE -Wall -Wextra)
endif()

# With ZO_WERROR a warning in the project's own sources fails the build. Only the sources in this
# repository are affected (not the framework's module sources that JUCE compiles into our
# targets, nor anything fetched into the build folder), and JUCE's headers are included as system
# headers (see zo_juce_headers_as_system), so their warnings neither fail nor drown ours.
option(ZO_WERROR "Treat warnings in the project's own sources as errors" OFF)

# Marks the framework's module folder a system include folder for `target` and its users.
function(zo_juce_headers_as_system target scope)
    get_target_property(juceIncludes juce::juce_core INTERFACE_INCLUDE_DIRECTORIES)
    if(juceIncludes)
        target_include_directories(${target} SYSTEM ${scope} ${juceIncludes})
    endif()
endfunction()

# Called once every target is defined: -Werror on each own source of every target below `dir`.
function(zo_apply_werror dir)
    if(NOT ZO_WERROR OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        return()
    endif()
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
            continue()
        endif()
        get_target_property(sources ${target} SOURCES)
        get_target_property(sourceDir ${target} SOURCE_DIR)
        foreach(source IN LISTS sources)
            if(source MATCHES "^\\$<") # generator expressions name no file of ours
                continue()
            endif()
            get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${sourceDir}")
            string(FIND "${path}" "${PROJECT_SOURCE_DIR}/" inProject)
            string(FIND "${path}" "${PROJECT_BINARY_DIR}/" inBuild)
            if(inProject EQUAL 0 AND NOT inBuild EQUAL 0 AND path MATCHES "\\.(c|cc|cpp)$")
                set_property(SOURCE "${path}" TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS -Werror)
            endif()
        endforeach()
    endforeach()
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    foreach(subdir IN LISTS subdirs)
        zo_apply_werror("${subdir}")
    endforeach()
endfunction()
