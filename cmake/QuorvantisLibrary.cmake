# libquorvantis.so: the C front door. Exactly the fifteen exports and the randomness
# function of the draft-standard KEM are visible.
add_library(quorvantis SHARED ${PROJECT_SOURCE_DIR}/src/c_api/library.c)
qv_link_exports(quorvantis ${PROJECT_SOURCE_DIR}/src/c_api/exports.map)
target_include_directories(quorvantis PUBLIC
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
set_target_properties(quorvantis PROPERTIES
  VERSION ${PROJECT_VERSION}
  SOVERSION ${PROJECT_VERSION_MAJOR}
  LINKER_LANGUAGE CXX)

install(TARGETS quorvantis LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/quorvantis.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
configure_file(${PROJECT_SOURCE_DIR}/cmake/quorvantis.pc.in ${PROJECT_BINARY_DIR}/quorvantis.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/quorvantis.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
