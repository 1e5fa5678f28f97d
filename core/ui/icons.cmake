# The icons the windows use, by their freedesktop names, copied at build time from the Adwaita theme
# (Debian package adwaita-icon-theme) into the program's resources under :/icons/<size>/<name>.png.
set(STLX_ICON_NAMES
  accessories-text-editor appointment-missed appointment-new appointment-soon computer contact-new
  dialog-error dialog-information dialog-password dialog-question dialog-warning document-open
  document-print-preview document-properties document-revert document-save document-save-as document-send
  drive-removable-media edit-clear edit-clear-all edit-copy edit-delete edit-find folder folder-download
  folder-remote folder-saved-search go-bottom go-down go-home go-jump go-top go-up help-about help-browser
  help-faq insert-text list-add mail-send mail-send-receive media-playback-start media-playback-stop
  network-server preferences-desktop-keyboard preferences-desktop-locale preferences-desktop-peripherals
  preferences-desktop-personal preferences-other preferences-system preferences-system-notifications
  security-high security-medium system-lock-screen system-log-out system-run system-search
  system-shutdown system-software-update system-users user-offline user-trash user-trash-full view-refresh
  view-restore x-office-calendar x-office-document x-office-spreadsheet)
set(STLX_ICON_THEME_DIR /usr/share/icons/Adwaita CACHE PATH "The Adwaita icon theme the program's icons are copied from")
# 48 pixels is required of every icon; the theme's 24-pixel drawing, where it has one, serves small buttons.
set(STLX_ICON_SIZES 24 48)

# Writes <dir>/icons.qrc listing the copies and fills <out> with the copy commands' outputs.
function(stlx_icon_resources dir out)
  set(copies "")
  set(entries "")
  foreach(size IN LISTS STLX_ICON_SIZES)
    foreach(name IN LISTS STLX_ICON_NAMES)
      file(GLOB found "${STLX_ICON_THEME_DIR}/${size}x${size}/*/${name}.png")
      list(FILTER found EXCLUDE REGEX "symbolic")
      if(NOT found AND NOT size EQUAL 48)
        continue()
      elseif(NOT found)
        message(FATAL_ERROR "icon ${name} (${size} px) not found under ${STLX_ICON_THEME_DIR}: install adwaita-icon-theme")
      endif()
      list(GET found 0 source)
      set(copy ${dir}/${size}/${name}.png)
      add_custom_command(OUTPUT ${copy}
        COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
        DEPENDS ${source} VERBATIM)
      list(APPEND copies ${copy})
      string(APPEND entries "    <file>${size}/${name}.png</file>\n")
    endforeach()
  endforeach()
  file(WRITE ${dir}/icons.qrc.in "<RCC>\n  <qresource prefix=\"/icons\">\n${entries}  </qresource>\n</RCC>\n")
  configure_file(${dir}/icons.qrc.in ${dir}/icons.qrc COPYONLY)
  set(${out} ${copies} PARENT_SCOPE)
endfunction()
