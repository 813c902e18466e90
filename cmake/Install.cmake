# Installation: the library, its headers, the CMake package and the pkg-config file.
install(TARGETS varnhold-messages EXPORT VarnholdMessagesTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/varnhold-messages)
install(DIRECTORY ${VARNHOLD_SOURCE_ROOT}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/varnhold-messages
    FILES_MATCHING PATTERN "*.h")
