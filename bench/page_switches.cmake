# Page switches and a save in the window the program starts itself (headed, on Xvfb) at 1,000 and
# 10,000 entries per register, beside a static page and a radio click, then a soak of 500 cycles
# printing both programs' memory (a measurement script run by node, not a benchmark program):
#   cmake --build build --target bench_page_switches
jv_jorvane_script(page_switches NODE_ARGS --experimental-websocket)
