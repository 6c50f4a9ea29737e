# Writes the menu entry at install time, when the prefix is known: its Exec line names the
# installed program, wherever `cmake --install --prefix` put it.
set(program "${CMAKE_INSTALL_PREFIX}/lib/tallyrow/tallyrow")
# Quoted as desktop entries require: inside double quotes with " ` $ and \
# escaped by a backslash; then every backslash escaped again, as the value is a string; and %
# doubled, which would otherwise start a field code.
string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" quoted "${program}")
string(REPLACE "\\" "\\\\" quoted "${quoted}")
string(REPLACE "%" "%%" quoted "${quoted}")
set(EXEC "\"${quoted}\"")
set(entry "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications/org.tallyrow.tallyrow.desktop")
message(STATUS "Installing: ${entry}")
configure_file("${CMAKE_CURRENT_LIST_DIR}/org.tallyrow.tallyrow.desktop.in" "${entry}" @ONLY)
