# DMIS programs through the real DLL: vav1host in throwaway installations runs a complete, a refused and
# a stopped program against the registered virtual controller's machine model and checks every point
# against the truth of its touch, the output file, report, points and plots.
add_test(NAME vav1host_programs
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/e2e/vav1host/run_programs.sh ${CMAKE_BINARY_DIR}/bin)
set_tests_properties(vav1host_programs PROPERTIES FIXTURES_REQUIRED ucc_sim_registered TIMEOUT 600)
