# Writes the one page: the module in the script as base64, the style and
# the script inline, and a Content-Security-Policy that lets exactly those
# two run, by their hashes, and forbids every request.
#
#   cmake -DMODULE=hiresgen.wasm -DSOURCES=web -DVERSION=... -DOUT=hiresgen.html -P assemble_page.cmake

# CMake reads bytes as hex; the page and the policy want base64.
function(hex_to_base64 hex out)
  set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
  string(LENGTH "${hex}" length)
  math(EXPR rest "(${length} / 2) % 3")
  if(rest EQUAL 1)
    string(APPEND hex "0000")
  elseif(rest EQUAL 2)
    string(APPEND hex "00")
  endif()
  string(LENGTH "${hex}" length)
  set(result "")
  set(i 0)
  while(i LESS length)
    string(SUBSTRING "${hex}" ${i} 6 group)
    math(EXPR group "0x${group}")
    foreach(shift 18 12 6 0)
      math(EXPR digit "(${group} >> ${shift}) & 63")
      string(SUBSTRING "${alphabet}" ${digit} 1 letter)
      string(APPEND result "${letter}")
    endforeach()
    math(EXPR i "${i} + 6")
  endwhile()
  if(rest EQUAL 1)
    string(REGEX REPLACE "..$" "==" result "${result}")
  elseif(rest EQUAL 2)
    string(REGEX REPLACE ".$" "=" result "${result}")
  endif()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# The policy's form of a text's hash: base64 of its SHA-256 digest.
function(csp_hash text out)
  string(SHA256 digest "${text}")
  hex_to_base64(${digest} digest)
  set(${out} "'sha256-${digest}'" PARENT_SCOPE)
endfunction()

file(READ ${MODULE} module HEX)
hex_to_base64("${module}" module)
file(READ ${SOURCES}/page.html page)
file(READ ${SOURCES}/page.css style)
set(script "const hiresgenModule = '${module}';\n")
# Lines that hold only a comment are left out of the page: they are for
# whoever reads the sources, and a quarter of the page's bytes.
foreach(part host.js zip.js folder.js page.js)
  file(READ ${SOURCES}/${part} text)
  string(REGEX REPLACE "(^|\n)[ \t]*//[^\n]*" "" text "${text}")
  string(APPEND script "${text}")
endforeach()
csp_hash("${style}" style_hash)
csp_hash("${script}" script_hash)
# The module is compiled from bytes ('wasm-unsafe-eval'); a large run
# happens in a worker made from a blob: of the same script, which keeps the
# page from freezing while a large companion is copied. The page's icon is
# an empty one of its own (data:), so that no browser asks a server for one.
set(csp "default-src 'none'; script-src ${script_hash} 'wasm-unsafe-eval'; style-src ${style_hash}; worker-src blob:; img-src data:; base-uri 'none'; form-action 'none'")
foreach(field CSP VERSION STYLE SCRIPT)
  if(field STREQUAL "CSP")
    set(value "${csp}")
  elseif(field STREQUAL "STYLE")
    set(value "${style}")
  elseif(field STREQUAL "SCRIPT")
    set(value "${script}")
  else()
    set(value "${VERSION}")
  endif()
  string(REPLACE "@${field}@" "${value}" page "${page}")
endforeach()
file(WRITE ${OUT} "${page}")
