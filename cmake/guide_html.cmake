# The user's guide as one HTML page that opens with a double click:
# cmark-gfm turns docs/USER.md (GitHub's Markdown, with tables) into HTML;
# this script gives every heading the id GitHub gives it, so that the
# guide's in-page links work, wraps the page with its title and a little
# style, and fails when a link leads nowhere.
#   cmake -DCMARK=cmark-gfm -DMARKDOWN=docs/USER.md -DHTML=USER.html -P guide_html.cmake
# Pictures are linked relative to the guide (images/NAME.png) and must be
# there beside MARKDOWN.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${CMARK} --extension table --extension autolink ${MARKDOWN}
  RESULT_VARIABLE status OUTPUT_VARIABLE body ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${CMARK} failed on ${MARKDOWN}: ${errors}")
endif()

# GitHub's id of a heading: its text lower-cased, without markup and
# punctuation, blanks as hyphens; a repeated one gets -1, -2, ...
function(heading_id text out)
  string(REGEX REPLACE "<[^>]*>" "" id "${text}")
  string(REGEX REPLACE "&[a-zA-Z0-9#]+;" "" id "${id}")
  string(TOLOWER "${id}" id)
  string(REGEX REPLACE "[^a-z0-9 _-]" "" id "${id}")
  string(REPLACE " " "-" id "${id}")
  set(${out} "${id}" PARENT_SCOPE)
endfunction()

set(page "")
set(rest "${body}")
set(ids "")
set(title "")
while(TRUE)
  string(REGEX MATCH "<h([1-6])>" open "${rest}")
  if(NOT open)
    break()
  endif()
  set(level ${CMAKE_MATCH_1})
  string(FIND "${rest}" "${open}" at)
  math(EXPR text_at "${at} + 4")
  string(SUBSTRING "${rest}" 0 ${at} before)
  string(SUBSTRING "${rest}" ${text_at} -1 rest)
  string(FIND "${rest}" "</h${level}>" text_length)
  string(SUBSTRING "${rest}" 0 ${text_length} text)
  heading_id("${text}" id)
  set(unique "${id}")
  set(n 0)
  while("${unique}" IN_LIST ids)
    math(EXPR n "${n} + 1")
    set(unique "${id}-${n}")
  endwhile()
  list(APPEND ids "${unique}")
  if(title STREQUAL "" AND level EQUAL 1)
    string(REGEX REPLACE "<[^>]*>" "" title "${text}")
  endif()
  string(APPEND page "${before}<h${level} id=\"${unique}\">")
endwhile()
string(APPEND page "${rest}")

# Every link and picture leads somewhere: an id of the page or a file
# beside the guide.
get_filename_component(guide_dir "${MARKDOWN}" DIRECTORY)
string(REGEX MATCHALL "(href|src)=\"[^\"]*\"" links "${page}")
foreach(link IN LISTS links)
  string(REGEX REPLACE "^(href|src)=\"(.*)\"$" "\\2" target "${link}")
  if(target MATCHES "^#(.*)$")
    if(NOT "${CMAKE_MATCH_1}" IN_LIST ids)
      message(FATAL_ERROR "${MARKDOWN}: the link ${target} leads to no heading")
    endif()
  elseif(NOT target MATCHES "^[a-z]+:" AND NOT EXISTS "${guide_dir}/${target}")
    message(FATAL_ERROR "${MARKDOWN}: ${target} is not there")
  endif()
endforeach()

if(title STREQUAL "")
  set(title "zorb")
endif()
file(WRITE ${HTML} "<!DOCTYPE html>
<html lang=\"en\">
<head>
<meta charset=\"utf-8\">
<title>${title}</title>
<style>
body { font-family: Segoe UI, Arial, sans-serif; max-width: 60em; margin: 1em auto; padding: 0 1em; line-height: 1.4; }
table { border-collapse: collapse; margin: 1em 0; }
th, td { border: 1px solid #999; padding: 0.3em 0.5em; vertical-align: top; }
th { background: #eee; }
code, pre { font-family: Consolas, monospace; background: #f4f4f4; }
pre { padding: 0.5em; }
img { max-width: 100%; }
</style>
</head>
<body>
${page}</body>
</html>
")
