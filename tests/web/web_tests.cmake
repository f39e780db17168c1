# The web page's tests: the module alone under node, and the page in
# headless Chromium; each against the POSIX program on the same files.
if(NOT HIRESGEN_WEB)
  return()  # web.cmake has said why, or it was turned off by hand
endif()
set(web_tests ${CMAKE_CURRENT_LIST_DIR})

find_program(HIRESGEN_NODE NAMES node nodejs)
if(HIRESGEN_NODE)
  add_test(NAME web_module
           COMMAND ${HIRESGEN_NODE} ${web_tests}/module_test.js ${HIRESGEN_WASM} ${PROJECT_SOURCE_DIR}/web/host.js
                   $<TARGET_FILE:hiresgen> ${PROJECT_BINARY_DIR}/sample)
  set_tests_properties(web_module PROPERTIES TIMEOUT 300)
else()
  hiresgen_missing("No node: the web module is not tested alone (apt-get install nodejs)")
endif()

# Debian's Selenium is for Debian's Python, which may not be the first
# python3 on PATH.
find_program(HIRESGEN_WEB_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT HIRESGEN_WEB_PYTHON)
  find_program(HIRESGEN_WEB_PYTHON NAMES python3)
endif()
find_program(HIRESGEN_CHROMIUM NAMES chromium chromium-browser)
find_program(HIRESGEN_CHROMEDRIVER NAMES chromedriver PATHS /usr/lib/chromium NO_DEFAULT_PATH)
if(NOT HIRESGEN_CHROMEDRIVER)
  find_program(HIRESGEN_CHROMEDRIVER NAMES chromedriver)
endif()
if(HIRESGEN_WEB_PYTHON AND HIRESGEN_CHROMIUM AND HIRESGEN_CHROMEDRIVER)
  include(${PROJECT_SOURCE_DIR}/cmake/unittest_groups.cmake)
  set(browser_environment HIRESGEN=$<TARGET_FILE:hiresgen> HIRESGEN_PAGE=${HIRESGEN_PAGE}
      MAKE_SAMPLE=$<TARGET_FILE:make_sample> CHROMIUM=${HIRESGEN_CHROMIUM} CHROMEDRIVER=${HIRESGEN_CHROMEDRIVER})
  hiresgen_add_unittest_groups(web_page ${web_tests}/browser_test.py ${HIRESGEN_WEB_PYTHON} "${browser_environment}")
else()
  hiresgen_missing("No python3, chromium or chromedriver: the page is not tested in a browser "
                   "(apt-get install python3 python3-selenium chromium chromium-driver)")
endif()
