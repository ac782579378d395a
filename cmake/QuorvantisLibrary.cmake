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
# The prefix is found from the .pc file's own place, so `cmake --install --prefix` anywhere
# gives a working file.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(QV_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH QV_PC_UP "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
  string(REGEX REPLACE "/$" "" QV_PC_UP "${QV_PC_UP}")
  set(QV_PC_PREFIX "\${pcfiledir}/${QV_PC_UP}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/quorvantis.pc.in ${PROJECT_BINARY_DIR}/quorvantis.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/quorvantis.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
