; Korvane installer: the program under Program Files, a Start-menu shortcut,
; a command in Explorer's context menu for folders and an entry in the
; system's list of programs. The drives the user made are start-up values of
; the user's own and stay when Korvane is removed.
; One installation at a time: with Korvane installed from its MSI package the
; installer changes nothing and ends with exit code 1638, the code Windows
; Installer gives when another installation of a product is there.
; The file is UTF-8 with a byte-order mark, which is how NSIS knows to read
; the Russian text as UTF-8.
Unicode true
!include "FileFunc.nsh"
!include "LogicLib.nsh"
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!ifndef VERSION
  !define VERSION "0.0.0"
!endif
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Korvane"
; Explorer's command for a folder: Korvane started with that folder ready.
!define FOLDER_VERB_KEY "Software\Classes\Directory\shell\Korvane.MakeDrive"
; The MSI package's upgrade code (korvane.wxs): the same for all its versions.
!define MSI_UPGRADE_CODE "{5E5078F3-5963-4722-92A3-D35631CA3234}"
!define ERROR_PRODUCT_VERSION 1638

Name "Korvane"
Caption "Korvane ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Korvane"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
Icon "${ICON}"
UninstallIcon "${ICON}"
BrandingText "Korvane ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Korvane"
VIAddVersionKey "FileDescription" "Korvane installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Korvane developers"

; With a certificate, the build signs the uninstaller as soon as makensis has
; written it, before it is packed into the installer; a failed signing fails
; the build.
!ifdef SIGNING
  !uninstfinalize '"${CMAKE_COMMAND}" "-DSIGNING=${SIGNING}" "-DFILE=%1" -DLABEL=uninstall.exe -P "${SIGN_SCRIPT}"' = 0
!endif

; Before any page and before anything is written: both would install into the
; same folder and write the same command, and removing either would take the
; other's files and command along.
Function .onInit
  System::Call 'msi::MsiEnumRelatedProductsW(w "${MSI_UPGRADE_CODE}", i 0, i 0, w .r1) i .r0'
  ${If} $0 == "0"
    MessageBox MB_OK|MB_ICONSTOP "Korvane is already installed on this PC from its MSI package \
(Windows Installer).$\r$\n$\r$\nTo change to this installer, first remove Korvane in \
Settings > Apps (your drives stay), then run the installer again. To update Korvane, \
install the newer MSI package instead." /SD IDOK
    SetErrorLevel ${ERROR_PRODUCT_VERSION}
    Quit
  ${EndIf}
FunctionEnd

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Korvane"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "/oname=korvane.exe" "${EXE}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Korvane.lnk" "$INSTDIR\korvane.exe"

  ; For one folder at a time: a selection of several does not show it.
  WriteRegStr HKLM "${FOLDER_VERB_KEY}" "MUIVerb" "Сделать диском..."
  WriteRegStr HKLM "${FOLDER_VERB_KEY}" "Icon" "$INSTDIR\korvane.exe,0"
  WriteRegStr HKLM "${FOLDER_VERB_KEY}" "MultiSelectModel" "Single"
  WriteRegStr HKLM "${FOLDER_VERB_KEY}\command" "" '"$INSTDIR\korvane.exe" "%1"'

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Korvane"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Korvane developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\korvane.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  ; Only what the installer put there; the Run key values are the user's drives.
  Delete "$SMPROGRAMS\Korvane.lnk"
  Delete "$INSTDIR\korvane.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${FOLDER_VERB_KEY}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
