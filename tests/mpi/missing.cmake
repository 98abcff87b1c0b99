# A test of what the build could not find: fails, saying what to install. Run with cmake -P:
#   WHAT  the words
message(FATAL_ERROR "${WHAT}")
