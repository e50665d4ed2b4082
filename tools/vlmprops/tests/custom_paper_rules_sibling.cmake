# The custom-paper sibling of the sample model whose width and length edits
# carry input rules of their own (included after scenario.cmake).

# The sibling's description: each custom size entry followed by a numeric rule
# checked on commit (no character lists, no length rule), whose range message
# is the dialog's own for that dimension.
function(with_rule entry range line_mm line_inch out_var)
  set(rule "entry ${entry} none\n  ${range} set3=104,0,6\n")
  foreach(at RANGE 112 140 4)
    string(APPEND rule "  at ${at} u32 0\n")
  endforeach()
  set(at 144)
  foreach(value 113 1 2 ${line_mm} ${line_inch} 0 0 0 0 0)
    string(APPEND rule "  at ${at} s32 ${value}\n")
    math(EXPR at "${at} + 4")
  endforeach()
  set(${out_var} "entry ${entry} none\n  ${range}\nend|${rule}end" PARENT_SCOPE)
endfunction()

# custom_paper_rules_sibling(NAME): that sibling, compiled as sibling() does.
function(custom_paper_rules_sibling name)
  with_rule(UserPaper_Width "range min=900 max=2970 default=2100" 16 17 width)
  with_rule(UserPaper_Length "range min=1270 max=4320 default=2970" 14 15 length)
  sibling(${name} "facts.vpds|${width}" "facts.vpds|${length}")
endfunction()
