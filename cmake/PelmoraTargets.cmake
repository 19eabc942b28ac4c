# One static library per source folder: pelmora_library(model DEPS fmt::fmt) builds
# every .cpp under src/model into pelmora_model. Sources are globbed so that adding
# a file needs no edit here; CONFIGURE_DEPENDS makes Ninja notice new files.
function(pelmora_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp)
  add_library(pelmora_${name} STATIC ${sources})
  target_include_directories(pelmora_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(pelmora_${name} PUBLIC ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY PELMORA_LIBRARIES pelmora_${name})
endfunction()

# One test program per tested folder: every .cpp under tests/<name>.
function(pelmora_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/tests/${name}/*.cpp)
  string(REPLACE "/" "_" target tests_${name})
  add_executable(${target} ${sources})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
                       WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                       PROPERTIES ENVIRONMENT "PELMORA_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
