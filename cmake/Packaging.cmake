# Debian packages, made by CPack from the install components (see Install.cmake), one package each:
#
#   libvarnhold-messages0      Runtime      the shared library, named after its SONAME
#   libvarnhold-messages-dev   Development  headers, the .so link, the CMake package and varnhold-messages.pc
#   varnhold-msg               Tool         the command-line tool and its man page
#
#   cmake --workflow --preset package       # configure, build and package into build/package/*.deb
#
# The package preset installs below /usr, where GNUInstallDirs picks Debian's multiarch library directory
# (lib/x86_64-linux-gnu): the pkg-config file and the CMake package are found there with no search path.
# The library's own dependencies are computed by dpkg-shlibdeps; the packages built from this tree depend
# on each other at exactly the version built.
if(VARNHOLD_MESSAGES_STATIC)
    # A static archive has no runtime package and no SONAME to name one after.
    message(STATUS "Debian packages are made from the shared build only: no packaging for the static build")
    return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME varnhold-messages)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "varnhold-messages")
set(VARNHOLD_MESSAGES_PACKAGE_MAINTAINER
    "varnhold-messages maintainers <maintainers@varnhold-messages.invalid>"
    CACHE STRING "Maintainer field of the Debian packages")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VARNHOLD_MESSAGES_PACKAGE_MAINTAINER}")
# The Debian revision of the packaging; the version proper is the project's.
if(NOT DEFINED CPACK_DEBIAN_PACKAGE_RELEASE)
    set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
# Stripped as Debian ships binaries; the build tree keeps the debug information.
set(CPACK_STRIP_FILES ON)
# Each component's description below carries its own synopsis line: an empty package summary keeps CPack
# from putting the project's description in front of every one of them.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL Runtime Development)
if(VARNHOLD_MESSAGES_TOOLS)
    list(APPEND CPACK_COMPONENTS_ALL Tool)
endif()

# Dependencies on system libraries from dpkg-shlibdeps. The runtime package records its SONAME in a shlibs
# file, so that packages built elsewhere against it depend on it at this exact version: before 1.0 a minor
# release may break callers while the SONAME stays libvarnhold-messages.so.0, so no later version will do.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY "=")
# The tool needs libvarnhold-messages.so.0, which no installed package holds while the packages are made:
# dpkg-shlibdeps finds it in the build tree and leaves it out (it has no shlibs there), and the dependency
# on the runtime package comes from the component dependencies below, at the exact version.
get_target_property(_varnhold_library_dir varnhold-messages LIBRARY_OUTPUT_DIRECTORY)
if(NOT _varnhold_library_dir)
    set(_varnhold_library_dir "${PROJECT_BINARY_DIR}")
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${_varnhold_library_dir}")
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

# Descriptions: a synopsis line, then the text as `apt show` prints it, wrapped within 80 columns.
set(_varnhold_about
    "varnhold-messages is a C++20 library of typed messages and their codecs, in
binary and JSON wire formats, for the Varnhold server/client request/response
channel.")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME "libvarnhold-messages${PROJECT_VERSION_MAJOR}")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "typed messages and codecs for the Varnhold channel - shared library
${_varnhold_about}

This package holds the shared library.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME "libvarnhold-messages-dev")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
# The public headers include nothing of simdjson, the library's one private dependency: building against the
# library needs no other development package.
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS Runtime)
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
    "typed messages and codecs for the Varnhold channel - development files
${_varnhold_about}

This package holds the headers (include/varnhold-messages/), the CMake package
VarnholdMessages with the imported target Varnhold::Messages, and the
pkg-config file varnhold-messages.pc.")

set(CPACK_DEBIAN_TOOL_PACKAGE_NAME "varnhold-msg")
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION utils)
set(CPACK_COMPONENT_TOOL_DEPENDS Runtime)
set(CPACK_COMPONENT_TOOL_DESCRIPTION "list, decode and encode Varnhold message payloads
${_varnhold_about}

This package holds varnhold-msg, a command-line tool that lists the message
catalogue, decodes payloads into their JSON forms and encodes JSON forms into
payloads, with the library's own codecs.")

include(CPack)
