# A test program's tests as ctest runs them, written by the build after the
# program is linked (tallyport_discover_tests points gtest_discover_tests
# here): CMake's own discovery, then the skip pattern it gives every test
# taken out again. With it ctest reports a test skipped whenever
# "[  SKIPPED ]" shows anywhere in its output, even when the test failed;
# without it a test is skipped by its exit status alone (SKIP_RETURN_CODE).
# ctest adds up every pattern a test is given, so another cannot replace it.
include("${CMAKE_ROOT}/Modules/GoogleTestAddTests.cmake")

file(READ "${CTEST_FILE}" tests)
set(skipPattern " SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==]")
string(FIND "${tests}" "${skipPattern}" found)
if(found EQUAL -1 AND tests MATCHES "add_test\\(")
  # A CMake whose discovery writes the pattern otherwise would bring it
  # back unseen: the build stops instead.
  message(FATAL_ERROR "${CTEST_FILE}: the skip pattern of CMake's test discovery is not where "
                      "tests/discover_tests.cmake looks for it; take it out anew")
endif()
string(REPLACE "${skipPattern}" "" tests "${tests}")
file(WRITE "${CTEST_FILE}" "${tests}")
