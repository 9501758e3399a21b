# The main program's start to its filled frameset and its memory with a large user database (a
# measurement script run by node in headless Chromium, not a benchmark program):
#   cmake --build build --target bench_jorvane_window
jv_jorvane_script(jorvane_window)
