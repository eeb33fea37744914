# The test build's CMake options, shared by the test command and its build profile (ci-time.sh).
# -Og: the sanitizers need no more optimisation to run the tests briskly, and it compiles a third
# faster than -O2. Line tables are all the sanitizers' reports need (cmake/Lockmere.cmake).
TEST_CMAKE_OPTIONS=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-Og -g -DNDEBUG"
    -DLOCKMERE_TESTS=ON -DLOCKMERE_BENCH=ON -DLOCKMERE_SANITIZE=ON -DLOCKMERE_LINE_DEBUG_INFO=ON)
