# What the editor embeds or is told at build time.

# The logo, compiled into the program as ZTLogoData::studio_logo_png (resources/make_logo.sh
# draws it; the PNG is committed so a build needs no image tools).
juce_add_binary_data(ZTLogoData
    HEADER_NAME ZTLogoData.h
    NAMESPACE ZTLogoData
    SOURCES "${PROJECT_SOURCE_DIR}/resources/studio_logo.png")
set_target_properties(ZTLogoData PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(ZO3100 PRIVATE ZTLogoData)

# The two names in the panel's credit line: whoever drew the schematics the model follows, and
# whoever designed the effect algorithms. Packagers set them; the defaults name no one.
set(ZO_CREDIT_AUTHOR_1 "N. N." CACHE STRING "Credit line: author of the instrument's schematics")
set(ZO_CREDIT_AUTHOR_2 "N. N." CACHE STRING "Credit line: author of the effect algorithms")
target_compile_definitions(ZO3100 PRIVATE
    ZO_CREDIT_AUTHOR_1="${ZO_CREDIT_AUTHOR_1}"
    ZO_CREDIT_AUTHOR_2="${ZO_CREDIT_AUTHOR_2}")
