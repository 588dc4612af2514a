# The launcher (desktop entry) for an install prefix. The build configures it for the configured
# prefix; `cmake --install` (and cpack) configures it again for the prefix of that install, which
# `--prefix` may change, and installs it as a file, as install(FILES) does: listed in
# install_manifest.txt, under DESTDIR. Each prefix has a folder of its own in the build tree, so
# that installs under two prefixes at once do not share the file.
# Its Exec names the installed program, quoted as the desktop entry format quotes an argument: a
# path of plain characters as it is, any other in double quotes with `"`, `` ` ``, `$` and `\`
# escaped and `%` doubled, then every backslash doubled again for the string value (the autostart
# entry the program writes quotes the same way).
# veltora_configure_launcher(<prefix> <template> <folder> <id> <comment> <output variable>)
function(veltora_configure_launcher prefix template folder id comment out)
  set(program "${prefix}/bin/veltora-wallpaper")
  if(program MATCHES "^[A-Za-z0-9/._+-]+$")
    set(EXEC "${program}")
  else()
    string(REPLACE "\n" " " quoted "${program}")
    string(REPLACE "\\" "\\\\" quoted "${quoted}")
    string(REGEX REPLACE "([\"`$])" "\\\\\\1" quoted "${quoted}")
    string(REPLACE "%" "%%" quoted "${quoted}")
    string(REPLACE "\\" "\\\\" EXEC "\"${quoted}\"")
  endif()
  set(ICON "${id}")
  set(COMMENT "${comment}")
  string(MD5 key "${prefix}")
  set(launcher "${folder}/${key}/${id}.desktop")
  configure_file("${template}" "${launcher}" @ONLY)
  set(${out} "${launcher}" PARENT_SCOPE)
endfunction()
