include(GoogleTest)

# quorvale_add_test(NAME name SOURCES ... LIBS ...)
# One GoogleTest executable; every test case becomes a CTest test, run headless and labelled
# with its program's name (ctest sums the time per label).
function(quorvale_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE quorvale_testsupport GTest::gtest ${T_LIBS})
  quorvale_precompile(${T_NAME} tests)
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${T_NAME} ENVIRONMENT QT_QPA_PLATFORM=offscreen
    DISCOVERY_TIMEOUT 60)
endfunction()
