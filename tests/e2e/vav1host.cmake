# The measurement of a virtual part: vav1host in a throwaway installation drives the real DLL against
# the registered virtual controller's machine model and checks every touch and the fitted sphere.
add_test(NAME vav1host_measurement
         COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/measure-virtual-part ${CMAKE_BINARY_DIR}/bin)
set_tests_properties(vav1host_measurement PROPERTIES FIXTURES_REQUIRED ucc_sim_registered TIMEOUT 300)
