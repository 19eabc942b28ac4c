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
# UI_MAIN a QApplication in the window's theme with the UI test kit (tests/support/ui).
# OWN_PROCESS names test suites that must run in a process of their own (they depend on state
# a process keeps once it has been set, such as a bus connection).
function(pelmora_tests folder)
  cmake_parse_arguments(ARG "QT_MAIN;UI_MAIN" "" "DEPS;OWN_PROCESS" ${ARGN})
  string(REPLACE "/" "_" target tests_${folder})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  # Counted before the shared main joins the sources.
  set(cases 0)
  foreach(source ${sources})
    file(STRINGS ${source} lines REGEX "^(TEST|TEST_F|TEST_P|TYPED_TEST)\\(")
    list(LENGTH lines count)
    math(EXPR cases "${cases} + ${count}")
  endforeach()
  if(ARG_UI_MAIN)
    list(APPEND sources ${PROJECT_SOURCE_DIR}/tests/support/ui/UiTestMain.cpp)
    set(main pelmora_ui_testkit)
  elseif(ARG_QT_MAIN)
    list(APPEND sources ${PROJECT_SOURCE_DIR}/tests/support/QtTestMain.cpp)
    set(main Qt6::Gui)
  else()
    set(main GTest::gtest_main)
  endif()
  list(APPEND sources ${PROJECT_SOURCE_DIR}/tests/support/SanitizerDefaults.cpp)
  add_executable(${target} ${sources})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock ${main})
  pelmora_register_test_shards(${target} ${cases} "${ARG_OWN_PROCESS}")
endfunction()

# Starting a sanitizer-built test program costs seconds of CPU (relocations, shadow memory, the
# leak scan at exit), so a process per case made that start-up most of the test run. Each program
# runs instead as a few shards (Google Test's own sharding: every case in exactly one shard), about
# PELMORA_CASES_PER_SHARD cases each, so that CTest still spreads the work over the cores.
set(PELMORA_CASES_PER_SHARD 16 CACHE STRING "Test cases per test process")
function(pelmora_register_test_shards target cases own_process)
  math(EXPR shards "(${cases} + ${PELMORA_CASES_PER_SHARD} - 1) / ${PELMORA_CASES_PER_SHARD}")
  if(shards LESS 1)
    set(shards 1)
  endif()
  set(environment "PELMORA_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  set(filter "")
  if(own_process)
    list(JOIN own_process ".*:" joined)
    set(filter "--gtest_filter=-${joined}.*")
    foreach(suite ${own_process})
      add_test(NAME ${target}.${suite} COMMAND ${target} --gtest_filter=${suite}.*
               WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
      set_tests_properties(${target}.${suite} PROPERTIES ENVIRONMENT "${environment}")
    endforeach()
  endif()
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    set(name ${target}.shard${index})
    add_test(NAME ${name} COMMAND ${target} ${filter} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "${environment};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}")
  endforeach()
endfunction()
