# Compiler settings shared by every target of the project.
add_compile_options(-Wall -Wextra -Wpedantic)
# GCC 12 reports false -Wrestrict and -Wstringop-* diagnostics inside libstdc++'s string and
# vector code once it inlines deeply (-O3, sanitizers): GCC bugs 105329, 105651 and 106199.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-restrict -Wno-stringop-overread -Wno-stringop-overflow)
endif()
if(WL_WERROR)
  add_compile_options(-Werror)
endif()

# Hardened as Debian builds its own programs: the C library's checked string and memory calls
# where sizes are known (this needs an optimised build), a guard on stacks holding arrays, and
# relocations made read-only at start. The sanitizer build has checks of its own.
if(NOT WL_SANITIZE)
  add_compile_options(-fstack-protector-strong -Wformat -Wformat-security
                      $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-D_FORTIFY_SOURCE=2>)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()

if(WL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

# Every program lands in one folder so that they share their program directory
# (and the Wrenlog.DB the build places there).
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")

# wl_add_gtest(NAME SOURCES ... LIBS ...): one GoogleTest program registered with CTest.
function(wl_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE WL_SHARED_DIR="${WL_SHARED_DIR}"
                                             WL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# Only the tests need GoogleTest: a build without them (-DBUILD_TESTING=OFF) must not ask for it.
if(BUILD_TESTING)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
