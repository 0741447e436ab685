# The sanitizer settings every test of the sanitizer build runs with, kept where ctest finds
# them itself: ctest reads the file written here before it starts any test, and the tests
# inherit what it sets. So `ctest --test-dir build-sanitize` by hand runs as `./build.sh test`.
#
# Every report stops the program with a stack. Leaks inside Qt that are not ours to mend are
# listed in fuzz/lsan.supp; the slow unwinder gives their stacks the Qt frames the list names
# (tests without Qt frames turn the fast one back on through ENVIRONMENT_MODIFICATION).
find_program(MALVORIN_LLVM_SYMBOLIZER
    NAMES llvm-symbolizer
    HINTS /usr/lib/llvm-14/bin)

set(asan abort_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1)
string(APPEND asan :detect_stack_use_after_return=1:strict_string_checks=1)
string(APPEND asan :fast_unwind_on_malloc=0)
set(environment
    "ASAN_OPTIONS=${asan}"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:abort_on_error=1"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/fuzz/lsan.supp:print_suppressions=0")
if(MALVORIN_LLVM_SYMBOLIZER)
    list(APPEND environment "ASAN_SYMBOLIZER_PATH=${MALVORIN_LLVM_SYMBOLIZER}")
endif()

set(script "# Written by cmake/SanitizerTests.cmake: the sanitizer settings of every test.\n")
foreach(setting IN LISTS environment)
    string(FIND "${setting}" "=" equals)
    string(SUBSTRING "${setting}" 0 ${equals} name)
    math(EXPR from "${equals} + 1")
    string(SUBSTRING "${setting}" ${from} -1 value)
    string(APPEND script "set(ENV{${name}} \"${value}\")\n")
endforeach()
file(WRITE ${PROJECT_BINARY_DIR}/SanitizerTestEnvironment.cmake "${script}")
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES
             ${PROJECT_BINARY_DIR}/SanitizerTestEnvironment.cmake)
unset(asan)
unset(environment)
unset(script)
