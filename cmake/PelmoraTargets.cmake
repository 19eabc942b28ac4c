# One static library per source folder: pelmora_library(platform/net DEPS ...) builds every
# .cpp under src/platform/net into pelmora_platform_net. Sources are globbed so that adding a
# file needs no edit here; CONFIGURE_DEPENDS makes Ninja notice new files. A folder with
# headers only becomes an interface library.
function(pelmora_library folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  string(REPLACE "/" "_" name pelmora_${folder})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY PELMORA_LIBRARIES ${name})
endfunction()

# One test program per tested folder: every .cpp under tests/<folder>. QT_MAIN gives the program
# a main that starts a QGuiApplication (fonts, text layout, clipboard) in place of gtest_main;
# WIDGETS_MAIN one that starts a QApplication, for widget tests.
function(pelmora_tests folder)
  cmake_parse_arguments(ARG "QT_MAIN;WIDGETS_MAIN" "" "DEPS" ${ARGN})
  string(REPLACE "/" "_" target tests_${folder})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  if(ARG_WIDGETS_MAIN)
    list(APPEND sources ${PROJECT_SOURCE_DIR}/tests/support/WidgetsTestMain.cpp)
    set(main Qt6::Widgets Qt6::Test)
  elseif(ARG_QT_MAIN)
    list(APPEND sources ${PROJECT_SOURCE_DIR}/tests/support/QtTestMain.cpp)
    set(main Qt6::Gui)
  else()
    set(main GTest::gtest_main)
  endif()
  add_executable(${target} ${sources})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock ${main})
  # Listing a large sanitizer-built test program can take seconds on a busy machine.
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                       WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                       PROPERTIES ENVIRONMENT "PELMORA_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
