# Run by `cmake --install`: writes the launcher once the prefix is known. Its Exec names the
# installed program, quoted as the desktop entry format quotes an argument: a path of plain
# characters as it is, any other in double quotes with `"`, `` ` ``, `$` and `\` escaped and `%`
# doubled, then every backslash doubled again for the string value (the autostart entry the
# program writes quotes the same way).
# In: VELTORA_LAUNCHER_TEMPLATE, VELTORA_LAUNCHER_ID, VELTORA_LAUNCHER_COMMENT.
set(program "${CMAKE_INSTALL_PREFIX}/bin/veltora-wallpaper")
if(program MATCHES "^[A-Za-z0-9/._+-]+$")
  set(EXEC "${program}")
else()
  string(REPLACE "\n" " " quoted "${program}")
  string(REPLACE "\\" "\\\\" quoted "${quoted}")
  string(REGEX REPLACE "([\"`$])" "\\\\\\1" quoted "${quoted}")
  string(REPLACE "%" "%%" quoted "${quoted}")
  string(REPLACE "\\" "\\\\" EXEC "\"${quoted}\"")
endif()
set(ICON "${VELTORA_LAUNCHER_ID}")
set(COMMENT "${VELTORA_LAUNCHER_COMMENT}")
set(launcher "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications/${VELTORA_LAUNCHER_ID}.desktop")
configure_file("${VELTORA_LAUNCHER_TEMPLATE}" "${launcher}" @ONLY)
message(STATUS "Installing: ${launcher}")
