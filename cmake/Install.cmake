# Installation: the library, its public headers (include/varnhold-messages/..., so that -I<prefix>/include
# is all a consumer needs), the CMake package VarnholdMessages with the imported target Varnhold::Messages,
# and varnhold-messages.pc. The install components are Runtime (the shared library), Development (headers,
# archive, namelink, CMake package, .pc) and Tool (varnhold-msg), one Debian package each.
include(CMakePackageConfigHelpers)

set(VARNHOLD_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR})
set(VARNHOLD_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/VarnholdMessages)

# The message extensions register themselves from static constructors in objects that no caller names.
# A linker takes from a static archive only the objects that resolve a symbol, so those registrations
# would silently vanish; a program must take the archive whole. varnhold-messages-linked is what a
# program links: the whole archive in the static build, the shared library otherwise. Installed, it is
# Varnhold::Messages, and the plain archive is Varnhold::MessagesArchive.
add_library(varnhold-messages-linked INTERFACE)
if(VARNHOLD_MESSAGES_STATIC)
    set_target_properties(varnhold-messages PROPERTIES EXPORT_NAME MessagesArchive)
    set_target_properties(varnhold-messages-linked PROPERTIES EXPORT_NAME Messages)
    # Export does not rename targets inside $<LINK_LIBRARY>, so the installed name is given here.
    target_link_libraries(varnhold-messages-linked INTERFACE
        "$<BUILD_INTERFACE:$<LINK_LIBRARY:WHOLE_ARCHIVE,varnhold-messages>>"
        "$<INSTALL_INTERFACE:$<LINK_LIBRARY:WHOLE_ARCHIVE,Varnhold::MessagesArchive>>")
    set(_varnhold_exported varnhold-messages varnhold-messages-linked)
else()
    target_link_libraries(varnhold-messages-linked INTERFACE varnhold-messages)
    set(_varnhold_exported varnhold-messages)
endif()

install(TARGETS ${_varnhold_exported} EXPORT VarnholdMessagesTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_COMPONENT Development
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
# Public headers only. Detail/ directories and the library's own extensions (Extensions/) are
# implementation; the one exception is Extensions/JsonFailure.h, which the public extension templates
# (EntityMessageExtensions.h, ValueMessageExtensions.h) use, and so do an application's JSON extensions
# that wrap failures as the library's do (docs/extending.md). The machinery for an application's own
# message classes (MessageClassRegistrator.h, ValueMessageExtensions.h, FixedContentTypeExtension.h,
# MessageCatalogue.h) lives beside the message classes so that it is installed with them. The message catalogue (*.def) is an include file too: clients
# expand it to walk every message class.
install(DIRECTORY ${VARNHOLD_SOURCE_ROOT}/ DESTINATION ${VARNHOLD_INSTALL_INCLUDEDIR} COMPONENT Development
    FILES_MATCHING PATTERN "*.h" PATTERN "*.def"
    PATTERN "Detail" EXCLUDE
    PATTERN "Extensions" EXCLUDE)
install(FILES ${VARNHOLD_LAYER_ROOT}/Server/Communication/Messages/Extensions/JsonFailure.h
    DESTINATION ${VARNHOLD_INSTALL_INCLUDEDIR}/varnhold-messages/Server/Communication/Messages/Extensions
    COMPONENT Development)
install(FILES ${VARNHOLD_GENERATED_ROOT}/varnhold-messages/Version.h
    DESTINATION ${VARNHOLD_INSTALL_INCLUDEDIR}/varnhold-messages COMPONENT Development)

# CMake package.
install(EXPORT VarnholdMessagesTargets
    NAMESPACE Varnhold::
    FILE VarnholdMessagesTargets.cmake
    DESTINATION ${VARNHOLD_INSTALL_CMAKEDIR}
    COMPONENT Development)
configure_package_config_file(
    ${CMAKE_CURRENT_LIST_DIR}/VarnholdMessagesConfig.cmake.in
    ${PROJECT_BINARY_DIR}/VarnholdMessagesConfig.cmake
    INSTALL_DESTINATION ${VARNHOLD_INSTALL_CMAKEDIR}
    NO_SET_AND_CHECK_MACRO)
# Before 1.0 a minor release may break callers, so a 0.x package serves only requests of its own minor
# version (0.1.x does not satisfy find_package(VarnholdMessages 0.0.1), nor 0.2); from 1.0 on, the major
# version decides.
if(PROJECT_VERSION_MAJOR EQUAL 0)
    set(_varnhold_compatibility SameMinorVersion)
else()
    set(_varnhold_compatibility SameMajorVersion)
endif()
write_basic_package_version_file(
    ${PROJECT_BINARY_DIR}/VarnholdMessagesConfigVersion.cmake
    VERSION ${PROJECT_VERSION}
    COMPATIBILITY ${_varnhold_compatibility})
install(FILES
    ${PROJECT_BINARY_DIR}/VarnholdMessagesConfig.cmake
    ${PROJECT_BINARY_DIR}/VarnholdMessagesConfigVersion.cmake
    DESTINATION ${VARNHOLD_INSTALL_CMAKEDIR}
    COMPONENT Development)

# pkg-config file. Paths are relative to the file's own location, so an install tree can be moved (or
# installed with `cmake --install --prefix`) without rewriting it.
function(varnhold_pkgconfig_path variable directory)
    if(IS_ABSOLUTE "${directory}")
        set(${variable} "${directory}" PARENT_SCOPE)
    else()
        set(${variable} "\${prefix}/${directory}" PARENT_SCOPE)
    endif()
endfunction()
# Installed into the system (/usr, as the Debian packages are), the file names its prefix plainly, so that
# pkg-config recognises the system directories and leaves them out of the flags.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    set(VARNHOLD_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
    file(RELATIVE_PATH _varnhold_up "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
    string(REGEX REPLACE "/$" "" _varnhold_up "${_varnhold_up}")
    set(VARNHOLD_PC_PREFIX "\${pcfiledir}/${_varnhold_up}")
endif()
varnhold_pkgconfig_path(VARNHOLD_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
varnhold_pkgconfig_path(VARNHOLD_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
if(VARNHOLD_MESSAGES_STATIC)
    # Whole archive for the same reason as the CMake target above.
    set(VARNHOLD_PC_LIBS "-Wl,--whole-archive -lvarnhold-messages -Wl,--no-whole-archive")
    set(VARNHOLD_PC_REQUIRES_PRIVATE "Requires.private: simdjson")
else()
    set(VARNHOLD_PC_LIBS "-lvarnhold-messages")
    set(VARNHOLD_PC_REQUIRES_PRIVATE "")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/varnhold-messages.pc.in
    ${PROJECT_BINARY_DIR}/varnhold-messages.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/varnhold-messages.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
    COMPONENT Development)
