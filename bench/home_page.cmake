# The home page on a full garage, from a click to the page painted (a measurement script run by
# node in headless Chromium, not a benchmark program):
#   cmake --build build --target bench_home_page
jv_jorvane_script(home_page)
