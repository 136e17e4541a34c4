; SPDX-FileCopyrightText: 2026 The Korvandi developers
; SPDX-License-Identifier: GPL-3.0-or-later
;
; The Windows installer: the staged folder into Program Files, a Start-menu
; entry with the game's icon, an entry in Apps & features, and an
; uninstaller that removes exactly what was installed. makensis gets
; VERSION, STAGE, ICON, UNINSTALL_LIST and OUTFILE with -D.

; A 64-bit installer: the game is 64-bit only, and Wine without its 32-bit
; half (Debian's wine64 alone) runs only 64-bit programs.
Target amd64-unicode
SetCompressor /SOLID lzma
Name "Korvandi"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Korvandi"
RequestExecutionLevel admin
Icon "${ICON}"
UninstallIcon "${ICON}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Korvandi"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "Korvandi installer"
VIAddVersionKey "LegalCopyright" "2026 The Korvandi developers, GPL-3.0-or-later"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Korvandi"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Korvandi"
  SetShellVarContext all
  SetRegView 64
  SetOutPath "$INSTDIR"
  ; makensis takes the folder's files in the order of their names, whatever
  ; order the file system lists them in, and keeps their times: the staged
  ; SOURCE_DATE_EPOCH.
  File /r "${STAGE}/*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ; The shortcut starts in $INSTDIR, where the game finds its res folder.
  CreateShortCut "$SMPROGRAMS\Korvandi.lnk" "$INSTDIR\korvandi.exe" "" "$INSTDIR\korvandi.exe" 0
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Korvandi"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "The Korvandi developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\korvandi.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  SetRegView 64
  Delete "$SMPROGRAMS\Korvandi.lnk"
!include "${UNINSTALL_LIST}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
