# `cmake --install` into a fresh prefix gives the header, the library and a pkg-config file
# with which a C program compiles, links and runs against the installed copy.
#   cmake -DBUILD_DIR=<build> -DWORK_DIR=<scratch> -DCC=<c compiler> -DPKG_CONFIG=<pkg-config> -P check_install.cmake

set(prefix "${WORK_DIR}/prefix")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

run("install" "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")
file(GLOB_RECURSE pc_files "${prefix}/*/quorvantis.pc")
if(NOT pc_files)
  message(FATAL_ERROR "no quorvantis.pc under ${prefix}")
endif()
list(GET pc_files 0 pc_file)
get_filename_component(pc_dir "${pc_file}" DIRECTORY)

set(ENV{PKG_CONFIG_PATH} "${pc_dir}")
run("pkg-config --cflags" "${PKG_CONFIG}" --cflags quorvantis)
separate_arguments(cflags UNIX_COMMAND "${output}")
run("pkg-config --libs" "${PKG_CONFIG}" --libs quorvantis)
separate_arguments(libs UNIX_COMMAND "${output}")
run("pkg-config --variable=libdir" "${PKG_CONFIG}" --variable=libdir quorvantis)
set(libdir "${output}")

file(WRITE "${WORK_DIR}/probe.c" [=[
#include <quorvantis.h>
int main(void) {
  uint8_t secret[QUORVANTIS_SHARED_SECRET_BYTES] = {0};
  uint8_t key[QUORVANTIS_SRTP_MASTER_KEY_BYTES], salt[QUORVANTIS_SRTP_MASTER_SALT_BYTES];
  return quorvantis_derive_srtp_keys(secret, key, salt) == 0 && key[0] != salt[0] ? 0 : 1;
}
]=])
run("compiling against the installed copy" "${CC}" ${cflags} "${WORK_DIR}/probe.c" -o "${WORK_DIR}/probe" ${libs})
set(ENV{LD_LIBRARY_PATH} "${libdir}")
run("running against the installed copy" "${WORK_DIR}/probe")
run("listing the probe's libraries" ldd "${WORK_DIR}/probe")
if(NOT output MATCHES "libquorvantis\\.so\\.1 => ${libdir}/")
  message(FATAL_ERROR "the probe did not load the installed library:\n${output}")
endif()
