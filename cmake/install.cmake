# Libraries for C and C++ programs, and their installation.
#
#   kelbo::kelbo    the C++ core: static library kelbo_core, header kelbo/kelbo.hpp
#   kelbo::c        the C ABI: shared library libkelbo.so.<C ABI version>, header kelbo/waist.h
#   kelbo::c_static the C ABI as a static library, libkelbo.a (needs kelbo::kelbo)
#
# The C++ API is offered as a static library only. It passes std::vector,
# std::string, spans and exceptions across its surface and has inline
# functions in its header, so it has no ABI that survives a change of
# compiler, standard library or build flags; linking it statically keeps
# those in the program's hands and lets the compiler inline across the call.
# The shared library therefore exports the versioned C ABI alone (a version
# script; every core symbol stays local), and its SONAME moves with that
# version only.
#
# The same targets serve add_subdirectory and FetchContent users (the aliases
# below); install rules are written only when kelbo is the top-level project.

# Must equal what kelbo_c_abi_version() returns; the example check of
# scripts/test.sh compares the two.
set(KELBO_C_ABI_VERSION 4)

add_library(kelbo_shared SHARED $<TARGET_OBJECTS:kelbo_waist>)
target_include_directories(kelbo_shared PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/waist/include>)
target_link_libraries(kelbo_shared PRIVATE kelbo_core)
set_target_properties(kelbo_shared PROPERTIES
  OUTPUT_NAME kelbo
  SOVERSION ${KELBO_C_ABI_VERSION}
  VERSION ${KELBO_C_ABI_VERSION}.${PROJECT_VERSION}
  EXPORT_NAME c
  LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/kelbo.map)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" OR CMAKE_SYSTEM_NAME MATCHES "BSD")
  target_link_options(kelbo_shared PRIVATE "LINKER:--version-script=${PROJECT_SOURCE_DIR}/cmake/kelbo.map")
  # Under clang's sanitizers the runtime belongs to the executable that loads
  # the library, so its symbols are undefined here by design.
  if(NOT KELBO_SANITIZE)
    target_link_options(kelbo_shared PRIVATE "LINKER:--no-undefined")
  endif()
endif()

set_target_properties(kelbo_core PROPERTIES EXPORT_NAME kelbo)
set_target_properties(kelbo_waist PROPERTIES OUTPUT_NAME kelbo EXPORT_NAME c_static)

add_library(kelbo::kelbo ALIAS kelbo_core)
add_library(kelbo::c ALIAS kelbo_shared)
add_library(kelbo::c_static ALIAS kelbo_waist)

option(KELBO_INSTALL "Write install rules (libraries, headers, CMake package, pkg-config file)" ${KELBO_TOP_LEVEL})
if(SKBUILD)
  # A wheel carries the Python module only.
  set(KELBO_INSTALL OFF)
endif()

if(KELBO_INSTALL)
  include(CMakePackageConfigHelpers)
  set(KELBO_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/kelbo)

  install(TARGETS kelbo_core kelbo_waist kelbo_shared EXPORT kelboTargets
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_COMPONENT Development
          RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
          INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  # Everything under the two public include directories, and nothing else.
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/core/include/kelbo ${PROJECT_SOURCE_DIR}/waist/include/kelbo
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install(EXPORT kelboTargets NAMESPACE kelbo:: DESTINATION ${KELBO_CMAKE_DIR})

  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/kelboConfig.cmake.in
                                ${PROJECT_BINARY_DIR}/kelboConfig.cmake INSTALL_DESTINATION ${KELBO_CMAKE_DIR})
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/kelboConfigVersion.cmake
                                   COMPATIBILITY SameMinorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/kelboConfig.cmake ${PROJECT_BINARY_DIR}/kelboConfigVersion.cmake
          DESTINATION ${KELBO_CMAKE_DIR})

  # The pkg-config file finds its prefix from its own place, so an installed
  # tree may be moved.
  set(KELBO_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
  file(RELATIVE_PATH KELBO_PC_RELATIVE_PREFIX /${KELBO_PC_DIR} /)
  string(REGEX REPLACE "/$" "" KELBO_PC_RELATIVE_PREFIX "${KELBO_PC_RELATIVE_PREFIX}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/kelbo.pc.in ${PROJECT_BINARY_DIR}/kelbo.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/kelbo.pc DESTINATION ${KELBO_PC_DIR})
endif()
