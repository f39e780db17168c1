# The web page's tests: the module alone under node, and the page in
# Chromium, Firefox and WebKitGTK; each against the POSIX program on the
# same files.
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

# The page's scripts type-checked together (// @ts-check, JSDoc types) by
# TypeScript's compiler, which emits nothing.
find_program(HIRESGEN_TSC NAMES tsc)
if(HIRESGEN_TSC)
  add_test(NAME web_types COMMAND ${HIRESGEN_TSC} --project ${PROJECT_SOURCE_DIR}/web/tsconfig.json --pretty false)
else()
  hiresgen_missing("No tsc: the page's scripts are not type-checked (apt-get install node-typescript)")
endif()

# Debian's Selenium is for Debian's Python, which may not be the first
# python3 on PATH.
find_program(HIRESGEN_WEB_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT HIRESGEN_WEB_PYTHON)
  find_program(HIRESGEN_WEB_PYTHON NAMES python3)
endif()
# The page in each engine: the same groups, each engine's test named
# web_page_ENGINE.GROUP. An engine whose programs are missing is still
# registered, and its tests say what to install (skipped, or failed under
# HIRESGEN_REQUIRE_ALL=1).
find_program(HIRESGEN_CHROMIUM NAMES chromium chromium-browser)
find_program(HIRESGEN_CHROMEDRIVER NAMES chromedriver PATHS /usr/lib/chromium NO_DEFAULT_PATH)
if(NOT HIRESGEN_CHROMEDRIVER)
  find_program(HIRESGEN_CHROMEDRIVER NAMES chromedriver)
endif()
find_program(HIRESGEN_FIREFOX NAMES firefox-esr firefox)
find_program(HIRESGEN_MINIBROWSER NAMES MiniBrowser
             PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/webkit2gtk-4.1 /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/webkit2gtk-4.0
             NO_DEFAULT_PATH)
find_program(HIRESGEN_WEBKITWEBDRIVER NAMES WebKitWebDriver)
find_program(HIRESGEN_XVFB NAMES Xvfb)
if(HIRESGEN_WEB_PYTHON)
  include(${PROJECT_SOURCE_DIR}/cmake/unittest_groups.cmake)
  set(browser_environment HIRESGEN=$<TARGET_FILE:hiresgen> HIRESGEN_PAGE=${HIRESGEN_PAGE}
      MAKE_SAMPLE=$<TARGET_FILE:make_sample>)
  foreach(program CHROMIUM CHROMEDRIVER FIREFOX MINIBROWSER WEBKITWEBDRIVER XVFB)
    if(HIRESGEN_${program})
      list(APPEND browser_environment ${program}=${HIRESGEN_${program}})
    endif()
  endforeach()
  foreach(engine chromium firefox webkit)
    hiresgen_add_unittest_groups(web_page_${engine} ${web_tests}/browser_test.py ${HIRESGEN_WEB_PYTHON}
                                 "${browser_environment};HIRESGEN_ENGINE=${engine}")
  endforeach()
else()
  hiresgen_missing("No python3: the page is not tested in a browser (apt-get install python3)")
endif()
