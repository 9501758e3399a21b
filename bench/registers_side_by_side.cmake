# Two builds' registers side by side in one period, each measure taken on one and then the other
# (a measurement script run by node; JV_BEFORE_JORVANE and JV_BEFORE_DATA name the other build):
#   cmake --build build --target bench_registers_side_by_side
find_program(JV_BENCH_NODE node)
if(JV_BENCH_NODE)
  add_custom_target(bench_registers_side_by_side
    COMMAND ${CMAKE_COMMAND} -E env JV_JORVANE=$<TARGET_FILE:jorvane> JV_DATA=${PROJECT_BINARY_DIR}/data
            ${JV_BENCH_NODE} ${PROJECT_SOURCE_DIR}/bench/registers_side_by_side.mjs
    DEPENDS jorvane
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/tests/e2e
    USES_TERMINAL
    VERBATIM)
endif()
