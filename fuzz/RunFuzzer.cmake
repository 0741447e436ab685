# Runs one fuzz target for a bounded time over a fresh copy of its seed corpus, so the corpus in
# the repository is never written. Crashes, leaks and time-outs fail the test; the input that
# caused one is kept in WORK/artifacts.
#
#   cmake -DFUZZER=... -DSEEDS=dir -DWORK=dir -DSECONDS=n [-DOPTIONS=a;b] -P RunFuzzer.cmake
foreach(name FUZZER SEEDS WORK SECONDS)
    if(NOT DEFINED ${name})
        message(FATAL_ERROR "RunFuzzer.cmake needs -D${name}=...")
    endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/corpus" "${WORK}/artifacts")
file(GLOB seeds "${SEEDS}/*")
if(seeds)
    file(COPY ${seeds} DESTINATION "${WORK}/corpus")
endif()

execute_process(
    COMMAND "${FUZZER}" -max_total_time=${SECONDS} -rss_limit_mb=2048 -timeout=30
            -print_final_stats=1 "-artifact_prefix=${WORK}/artifacts/" ${OPTIONS}
            "${WORK}/corpus"
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${FUZZER} stopped with ${result}; the input is in ${WORK}/artifacts")
endif()
