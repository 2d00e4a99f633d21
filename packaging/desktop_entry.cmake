# Writes the desktop entry with Exec and TryExec naming the program by its full path:
# KWin lets a program bind Plasma window management (to know the active window) only when
# the entry that asks for it names that very executable. In: VARNET_ENTRY_SOURCE,
# VARNET_ENTRY_PROGRAM, VARNET_ENTRY_OUTPUT.
file(READ "${VARNET_ENTRY_SOURCE}" _entry)
string(REPLACE "\nExec=varnet" "\nExec=${VARNET_ENTRY_PROGRAM}" _entry "${_entry}")
string(REPLACE "\nTryExec=varnet" "\nTryExec=${VARNET_ENTRY_PROGRAM}" _entry "${_entry}")
file(WRITE "${VARNET_ENTRY_OUTPUT}" "${_entry}")
