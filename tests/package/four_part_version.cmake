# The version in the four numbers of Windows' fixed version (1.0.0 is
# 1.0.0.0), as the file's properties show it.
function(four_part_version version out)
  string(REPLACE "." ";" parts "${version}")
  list(LENGTH parts count)
  while(count LESS 4)
    list(APPEND parts 0)
    math(EXPR count "${count} + 1")
  endwhile()
  list(JOIN parts "." four)
  set(${out} "${four}" PARENT_SCOPE)
endfunction()
