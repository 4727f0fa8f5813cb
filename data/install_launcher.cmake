# Run by `cmake --install` and cpack: writes the launcher with the program's installed path, which
# only now is known (--prefix, the package's /usr). Set by the install rule: SPOTRA_LAUNCHER_TEMPLATE,
# SPOTRA_LAUNCHER_STAGED, SPOTRA_BINDIR, SPOTRA_DATADIR, SPOTRA_APP_ID.
if(IS_ABSOLUTE "${SPOTRA_BINDIR}")
  set(program "${SPOTRA_BINDIR}/Spotra")
else()
  set(program "${CMAKE_INSTALL_PREFIX}/${SPOTRA_BINDIR}/Spotra")
endif()
if(program MATCHES "[\n\r]")
  message(FATAL_ERROR "A launcher cannot name a program whose path holds a line break: ${program}")
endif()

# The Desktop Entry rules: a value is a string whose backslashes are escaped; an Exec argument with
# a reserved character is double-quoted, with " ` $ and \ escaped inside; a literal % is doubled.
set(exec "${program}")
if(exec MATCHES "[] \t\"'\\\\><~|&;$*?#()`[]")
  string(REPLACE "\\" "\\\\" exec "${exec}")
  string(REPLACE "\"" "\\\"" exec "${exec}")
  string(REPLACE "`" "\\`" exec "${exec}")
  string(REPLACE "$" "\\$" exec "${exec}")
  set(exec "\"${exec}\"")
endif()
string(REPLACE "%" "%%" exec "${exec}")
string(REPLACE "\\" "\\\\" SPOTRA_EXEC "${exec}")
string(REPLACE "\\" "\\\\" SPOTRA_PROGRAM "${program}")

configure_file("${SPOTRA_LAUNCHER_TEMPLATE}" "${SPOTRA_LAUNCHER_STAGED}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${SPOTRA_DATADIR}/applications" TYPE FILE
     FILES "${SPOTRA_LAUNCHER_STAGED}")
