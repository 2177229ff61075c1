# The shapes that our targets take. Each accepts:
#   SOURCES   files for both platforms
#   POSIX     files for the host only
#   WINDOWS   files for Windows only
#   USES      libraries, with WINDOWS_USES and POSIX_USES for one platform's own

function(qvn_configure target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" ""
        "SOURCES;POSIX;WINDOWS;USES;POSIX_USES;WINDOWS_USES")
    if(WIN32)
        set(platform WINDOWS)
    else()
        set(platform POSIX)
    endif()
    target_sources(${target} PRIVATE ${arg_SOURCES} ${arg_${platform}})
    target_link_libraries(${target} PUBLIC ${arg_USES} ${arg_${platform}_USES})
    target_compile_options(${target} PRIVATE ${QVN_WARNINGS})
endfunction()

function(qvn_library name)
    add_library(${name} STATIC)
    qvn_configure(${name} ${ARGN})
endfunction()

function(qvn_executable name)
    add_executable(${name})
    qvn_configure(${name} ${ARGN})
endfunction()

# A GoogleTest program, NAME_test, run from the repository's root. UNDER is a command that runs it,
# for tests whose peers live in other processes: under Wine a test cannot start those itself.
function(qvn_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "UNDER;SOURCES;POSIX;WINDOWS;USES")
    qvn_executable(${name}_test ${arg_UNPARSED_ARGUMENTS}
        SOURCES ${arg_SOURCES} POSIX ${arg_POSIX} WINDOWS ${arg_WINDOWS}
        USES ${arg_USES} test_support gtest_main)
    add_test(NAME ${name} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        COMMAND ${arg_UNDER} ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${name}_test>
            --gtest_brief=1)
endfunction()

# A libFuzzer program, NAME_fuzz, from NAME_fuzz.cpp.
function(qvn_fuzzer name)
    qvn_executable(${name}_fuzz SOURCES ${name}_fuzz.cpp ${ARGN})
    target_link_options(${name}_fuzz PRIVATE -fsanitize=fuzzer)
    add_dependencies(fuzzers ${name}_fuzz)
endfunction()

# A Google Benchmark program, NAME_bench, from NAME_bench.cpp.
function(qvn_benchmark name)
    qvn_executable(${name}_bench SOURCES ${name}_bench.cpp main.cpp ${ARGN})
    target_link_libraries(${name}_bench PRIVATE qvn_os benchmark)
    add_dependencies(benchmarks ${name}_bench)
endfunction()
