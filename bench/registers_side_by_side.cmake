# Two builds' registers side by side in one period, each measure taken on one and then the other
# (a measurement script run by node; JV_BEFORE_JORVANE and JV_BEFORE_DATA name the other build):
#   cmake --build build --target bench_registers_side_by_side
jv_jorvane_script(registers_side_by_side)
