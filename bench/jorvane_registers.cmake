# The registers in headless Chromium on the full garage of overview_bench.cpp: opening, scrolling,
# saving, choosing another car, printing, and the memory of jorvane with 30,000 rows open
# (a measurement script run by node, not a benchmark program; see the script for the measures):
#   cmake --build build --target bench_jorvane_registers
jv_jorvane_script(jorvane_registers)
