# cmake -DFILE=prog.exe [-DOBJDUMP=...] -P CheckImports.cmake
# Fails unless every DLL the program imports is one that Windows itself ships: a
# copied .exe that needs a MinGW runtime DLL exits at once without a word.
cmake_minimum_required(VERSION 3.25)
if(NOT OBJDUMP)
  find_program(OBJDUMP x86_64-w64-mingw32-objdump REQUIRED)
endif()
execute_process(COMMAND ${OBJDUMP} -p ${FILE} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${FILE} failed (${status})")
endif()
string(REGEX MATCHALL "DLL Name: [^\r\n]+" lines "${dump}")
if(NOT lines)
  message(FATAL_ERROR "${FILE} imports no DLL at all: not a Windows program?")
endif()

set(system_dlls
    advapi32.dll bcrypt.dll comctl32.dll comdlg32.dll dwmapi.dll gdi32.dll imm32.dll kernel32.dll
    msvcrt.dll ntdll.dll ole32.dll oleaut32.dll opengl32.dll setupapi.dll shcore.dll shell32.dll
    shlwapi.dll user32.dll uxtheme.dll version.dll winmm.dll ws2_32.dll)
set(imports)
set(foreign)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^DLL Name: *" "" dll "${line}")
  string(STRIP "${dll}" dll)
  string(TOLOWER "${dll}" lower)
  list(APPEND imports ${dll})
  # The universal C runtime's API sets are part of Windows 10 and later.
  if(NOT lower IN_LIST system_dlls AND NOT lower MATCHES "^api-ms-win-")
    list(APPEND foreign ${dll})
  endif()
endforeach()
list(JOIN imports ", " imports)
if(foreign)
  list(JOIN foreign ", " foreign)
  message(FATAL_ERROR "${FILE} needs DLLs that Windows does not ship: ${foreign} (all imports: ${imports})")
endif()
message(STATUS "${FILE} imports only system DLLs: ${imports}")
