# Run by `cmake --install` (and by cpack): the launcher (desktop entry) for the prefix of this
# install, which is known only now (`--prefix`). It is configured into the build tree, in a folder
# of its own per prefix so that installs under two prefixes at once do not share it, and then
# installed as a file, as install(FILES) does: listed in install_manifest.txt, under DESTDIR.
# Its Exec names the installed program, quoted as the desktop entry format quotes an argument: a
# path of plain characters as it is, any other in double quotes with `"`, `` ` ``, `$` and `\`
# escaped and `%` doubled, then every backslash doubled again for the string value (the autostart
# entry the program writes quotes the same way).
# In: VELTORA_LAUNCHER_TEMPLATE, VELTORA_LAUNCHER_DIR, VELTORA_LAUNCHER_ID, VELTORA_LAUNCHER_COMMENT.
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
string(MD5 prefix_key "${CMAKE_INSTALL_PREFIX}")
set(launcher "${VELTORA_LAUNCHER_DIR}/${prefix_key}/${VELTORA_LAUNCHER_ID}.desktop")
configure_file("${VELTORA_LAUNCHER_TEMPLATE}" "${launcher}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications" TYPE FILE FILES "${launcher}")
