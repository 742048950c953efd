# Script mode: writes OUT, a resource script (.rc) holding the string table
# STRINGS, the bitmaps BITMAPS and a VERSIONINFO of VERSION for FILE_NAME.
#
# The string table's source lines are <identifier><TAB>"<text>", where \" and \\
# stand for a quote and a backslash (platform/StringTable.h); in the .rc a quote
# is "" and a backslash \\. CMake's lists split at ";" and keep "[...]"
# together, so both are kept out of the way while the lines are split.
file(READ ${STRINGS} source)
string(REPLACE "\\\\" "<QIMBACKSLASH>" source "${source}")
string(REPLACE "\\\"" "<QIMQUOTE>" source "${source}")
string(REPLACE "[" "<QIMOPEN>" source "${source}")
string(REPLACE "]" "<QIMCLOSE>" source "${source}")
string(REPLACE ";" "<QIMSEMICOLON>" source "${source}")
string(REPLACE "\n" ";" lines "${source}")
set(table "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([0-9]+)\t\"(.*)\"[ \t\r]*$")
    set(text "${CMAKE_MATCH_2}")
    string(REPLACE "<QIMBACKSLASH>" "\\\\" text "${text}")
    string(REPLACE "<QIMQUOTE>" "\"\"" text "${text}")
    string(REPLACE "<QIMOPEN>" "[" text "${text}")
    string(REPLACE "<QIMCLOSE>" "]" text "${text}")
    string(REPLACE "<QIMSEMICOLON>" ";" text "${text}")
    string(APPEND table "  ${CMAKE_MATCH_1}, \"${text}\"\n")
  endif()
endforeach()

set(bitmaps "")
foreach(file ${BITMAPS})
  get_filename_component(name ${file} NAME_WE)
  string(APPEND bitmaps "${name} BITMAP \"${file}\"\n")
endforeach()

string(REPLACE "." "," numbers "${VERSION}")
string(REGEX MATCHALL "," commas "${numbers}")
list(LENGTH commas count)
while(count LESS 3)
  string(APPEND numbers ",0")
  math(EXPR count "${count} + 1")
endwhile()

# 0x40004 = VOS_NT_WINDOWS32, 2 = VFT_DLL; 0x0409 04B0 = U.S. English, Unicode.
file(WRITE ${OUT}.tmp "// Generated from resources/ by cmake/WindowsResourceScript.cmake; do not edit.
1 VERSIONINFO
FILEVERSION ${numbers}
PRODUCTVERSION ${numbers}
FILEFLAGSMASK 0x3F
FILEFLAGS 0
FILEOS 0x40004
FILETYPE 2
FILESUBTYPE 0
BEGIN
  BLOCK \"StringFileInfo\"
  BEGIN
    BLOCK \"040904B0\"
    BEGIN
      VALUE \"CompanyName\", \"${COMPANY}\"
      VALUE \"FileDescription\", \"${DESCRIPTION}\"
      VALUE \"FileVersion\", \"${VERSION}\"
      VALUE \"InternalName\", \"${PRODUCT}\"
      VALUE \"OriginalFilename\", \"${FILE_NAME}\"
      VALUE \"ProductName\", \"${PRODUCT}\"
      VALUE \"ProductVersion\", \"${VERSION}\"
    END
  END
  BLOCK \"VarFileInfo\"
  BEGIN
    VALUE \"Translation\", 0x0409, 1200
  END
END

${bitmaps}
STRINGTABLE
BEGIN
${table}END
")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
