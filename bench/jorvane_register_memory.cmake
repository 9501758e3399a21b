# The memory of jorvane while a register of 12,000 entries is scrolled a thousand times, entries
# are looked up by id and requests for entries pile up (a measurement script run by node in
# headless Chromium, not a benchmark program; see the script for the measures):
#   cmake --build build --target bench_jorvane_register_memory
jv_jorvane_script(jorvane_register_memory)
