# The clock's stand-in faces, copied from the distribution's font packages (scripts/install-deps.sh)
# into the build tree's bundle at build time; the names must match clockFontFile(). A face whose
# package is missing is left out with a message, and the clock falls back to the toolkit's choice.
set(CLOCK_FONT_BUNDLE_DIR ${CMAKE_BINARY_DIR}/resources/fonts)
set(CLOCK_FONT_SOURCES
  "GFSDidotBold.otf=/usr/share/fonts/opentype/didot/GFSDidotBold.otf"
  "Comfortaa-Bold.ttf=/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf"
  "LeagueSpartan-Black.otf=/usr/share/fonts/opentype/league-spartan/LeagueSpartan-Black.otf"
  "CourierPrime-Bold.otf=/usr/share/fonts/opentype/courier-prime/Courier Prime Bold.otf"
  "BetecknaGS-Bold.ttf=/usr/share/fonts/truetype/beteckna/BetecknaGS-Bold.ttf"
  "routed-gothic-wide.ttf=/usr/share/fonts/truetype/routed-gothic/routed-gothic-wide.ttf"
  "DotGothic16-Regular.ttf=/usr/share/fonts/truetype/dotgothic16/DotGothic16-Regular.ttf"
  "BebasNeue-Regular.otf=/usr/share/fonts/opentype/bebas-neue/BebasNeue-Regular.otf"
  "FerriteCoreDX-Regular.otf=/usr/share/fonts/opentype/ferrite-core/FerriteCoreDX-Regular.otf"
  "misaki_gothic.ttf=/usr/share/fonts/truetype/misaki/misaki_gothic.ttf")
# Their packages, whose copyright files an installed copy carries beside the faces.
set(CLOCK_FONT_PACKAGES fonts-gfs-didot fonts-comfortaa fonts-league-spartan fonts-courier-prime fonts-beteckna
    fonts-routed-gothic fonts-dotgothic16 fonts-bebas-neue fonts-ferrite-core fonts-misaki CACHE INTERNAL "")
set(CLOCK_FONT_OUTPUTS)
foreach(entry IN LISTS CLOCK_FONT_SOURCES)
  string(FIND "${entry}" "=" at)
  string(SUBSTRING "${entry}" 0 ${at} name)
  math(EXPR from "${at} + 1")
  string(SUBSTRING "${entry}" ${from} -1 source)
  if(EXISTS "${source}")
    add_custom_command(OUTPUT ${CLOCK_FONT_BUNDLE_DIR}/${name}
      COMMAND ${CMAKE_COMMAND} -E copy "${source}" ${CLOCK_FONT_BUNDLE_DIR}/${name}
      DEPENDS "${source}" VERBATIM)
    list(APPEND CLOCK_FONT_OUTPUTS ${CLOCK_FONT_BUNDLE_DIR}/${name})
  else()
    message(STATUS "clock fonts: ${source} is not installed; ${name} is left out of the bundle")
  endif()
endforeach()
add_custom_target(clock_fonts ALL DEPENDS ${CLOCK_FONT_OUTPUTS})
