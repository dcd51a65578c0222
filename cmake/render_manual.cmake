# cmake -DMARKDOWN=markdown_py -DINPUT=guide.md -DOUTPUT=guide.html -P render_manual.cmake
# Wraps the converter's HTML body in a page with a title and a readable style.
execute_process(
    COMMAND "${MARKDOWN}" -x tables -x toc -x fenced_code -o html "${INPUT}"
    OUTPUT_VARIABLE body
    RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "markdown_py failed on ${INPUT}")
endif()
set(style "body{max-width:50em;margin:2em auto;padding:0 1em;font-family:sans-serif;line-height:1.45;color:#222}
h1,h2,h3,h4{line-height:1.2}h2{border-bottom:1px solid #ccc;padding-bottom:.2em;margin-top:2em}
code,pre{background:#f4f4f4}pre{padding:.6em;overflow:auto}table{border-collapse:collapse}
td,th{border:1px solid #ccc;padding:.25em .6em;text-align:left}
@media (prefers-color-scheme:dark){body{background:#1e1e1e;color:#ddd}code,pre{background:#2a2a2a}a{color:#8cf}}")
file(WRITE "${OUTPUT}" "<!DOCTYPE html>
<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Norva V user guide</title>
<style>${style}</style></head><body>
${body}
</body></html>
")
