# Tests here warp the one X pointer of the shared display: never run two at once.
if(tarnix_gui_tests_TESTS)
    set_tests_properties(${tarnix_gui_tests_TESTS} PROPERTIES RESOURCE_LOCK tarnix_x_pointer)
endif()
