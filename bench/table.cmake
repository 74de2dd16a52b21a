# bench/table, the script that runs all of bench/ and prints one table: its
# rules checked on two fixed Google Benchmark outputs, and a short real run
# of one program (terminal_frame_bench needs neither root nor a display).
if(TALLYPORT_BUILD_TESTS)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME bench_table_rules
    COMMAND Python3::Interpreter -m unittest table_test.Rules table_test.Judge table_test.Reading
    WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
  add_test(NAME bench_table_smoke
    COMMAND Python3::Interpreter -m unittest table_test.SmokeRun
    WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
  set_tests_properties(bench_table_rules bench_table_smoke PROPERTIES
    ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1;BENCH_TABLE_BUILD=${CMAKE_BINARY_DIR}"
    TIMEOUT 120)
endif()
