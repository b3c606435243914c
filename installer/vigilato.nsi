; The station installer: puts vigilato.exe and the tools an installer uses on site into a folder the
; station's user can write (the program keeps Vigilato.ini beside itself and its LOG folder under its
; working folder), starts it at every log-on of that user and from the Start menu with that folder as the
; working folder, and removes all but the settings and the logs again.
;   makensis -DVERSION=1.0.0 -DPROGRAMS=DIR -DREADME=README.md -DOUTFILE=Setup.exe [-DTARGET=amd64-unicode]
; PROGRAMS holds vigilato.exe, the Firebird client it ships (fbclient.dll, its message file firebird.msg
; and the client's licence texts) and, where they were built, cortessa-encode.exe and abastix-sim.exe.
; TARGET picks the installer's own bitness (x86-unicode, the default); it matches the programs' bitness,
; which is the Windows' own: the client beside the program talks to any Firebird server from 2.5 on,
; whatever the bitness of the station's Firebird.

Unicode true
!ifndef TARGET
  !define TARGET x86-unicode
!endif
Target ${TARGET}
!ifndef VERSION
  !error "VERSION is required (-DVERSION=x.y.z)"
!endif
!ifndef PROGRAMS
  !error "PROGRAMS is required (-DPROGRAMS=folder with vigilato.exe)"
!endif
!ifndef OUTFILE
  !define OUTFILE "Vigilato-Setup-${VERSION}.exe"
!endif

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "WinMessages.nsh"

!define PRODUCT "Vigilato"
!define SETTINGS_KEY "Software\Vigilato"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vigilato"
; The hidden window every running vigilato.exe has: closing it ends the program in order.
!define SESSION_WINDOW_CLASS "VigilatoSession"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
; Never under Program Files: the station's user must be able to write there.
InstallDir "C:\Vigilato"
InstallDirRegKey HKCU "${SETTINGS_KEY}" "InstallDir"
RequestExecutionLevel user
SetCompressor /SOLID lzma
ShowInstDetails show
ShowUninstDetails show
; The footer names the program, not the installer's maker.
BrandingText "${PRODUCT} ${VERSION}"

; The program's own icon and pictures on the pages (the build puts them beside the programs), not NSIS's.
!if /FileExists "${PROGRAMS}\installer-icon.ico"
  !define MUI_ICON "${PROGRAMS}\installer-icon.ico"
  !define MUI_UNICON "${PROGRAMS}\installer-icon.ico"
!else
  !define MUI_ICON "${NSISDIR}\Contrib\Graphics\Icons\modern-install.ico"
  !define MUI_UNICON "${NSISDIR}\Contrib\Graphics\Icons\modern-uninstall.ico"
!endif
!if /FileExists "${PROGRAMS}\installer-header.bmp"
  !define MUI_HEADERIMAGE
  !define MUI_HEADERIMAGE_BITMAP "${PROGRAMS}\installer-header.bmp"
  !define MUI_HEADERIMAGE_UNBITMAP "${PROGRAMS}\installer-header.bmp"
  !define MUI_WELCOMEFINISHPAGE_BITMAP "${PROGRAMS}\installer-welcome.bmp"
  !define MUI_UNWELCOMEFINISHPAGE_BITMAP "${PROGRAMS}\installer-welcome.bmp"
!endif
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Iniciar o ${PRODUCT} agora"
!define MUI_FINISHPAGE_RUN_FUNCTION StartInstalledProgram
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "PortugueseBR"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_PORTUGUESEBR} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_PORTUGUESEBR} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_PORTUGUESEBR} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_PORTUGUESEBR} "FileDescription" "Instalador do ${PRODUCT}"
VIAddVersionKey /LANG=${LANG_PORTUGUESEBR} "LegalCopyright" "${PRODUCT}"

; Ends a running vigilato.exe before its files are replaced or removed: asked first to close (it ends in
; order, as at the end of a Windows session), ended by force only if it has not gone after 15 s.
!macro EndRunningProgram UN
Function ${UN}EndRunningProgram
  FindWindow $0 "${SESSION_WINDOW_CLASS}"
  ${If} $0 == 0
    Return
  ${EndIf}
  DetailPrint "Encerrando o ${PRODUCT} em execução..."
  SendMessage $0 ${WM_CLOSE} 0 0 /TIMEOUT=5000
  StrCpy $1 0
  ${Do}
    Sleep 500
    IntOp $1 $1 + 1
    FindWindow $0 "${SESSION_WINDOW_CLASS}"
    ${IfThen} $0 == 0 ${|} ${ExitDo} ${|}
  ${LoopWhile} $1 < 30
  ${If} $0 != 0
    DetailPrint "O ${PRODUCT} não encerrou: encerrando à força."
    nsExec::Exec 'taskkill /F /IM vigilato.exe'
    Pop $0
  ${EndIf}
  ; The process may still be letting go of its files once its window is gone.
  Sleep 1000
FunctionEnd
!macroend
!insertmacro EndRunningProgram ""
!insertmacro EndRunningProgram "un."

Function StartInstalledProgram
  ; The working folder is the installation folder: the program writes its logs under it.
  SetOutPath "$INSTDIR"
  Exec '"$INSTDIR\vigilato.exe"'
FunctionEnd

Section "Vigilato" SecProgram
  SectionIn RO
  Call EndRunningProgram
  ; Shortcuts take the current output folder as their working folder.
  SetOutPath "$INSTDIR"
  File "${PROGRAMS}\vigilato.exe"
  ; The Firebird client the program loads first, from beside itself: the station needs none of its own.
  File "${PROGRAMS}\fbclient.dll"
  File "${PROGRAMS}\firebird.msg"
  File "${PROGRAMS}\IPLicense.txt"
  File "${PROGRAMS}\IDPLicense.txt"
  File "${PROGRAMS}\libtommath-LICENSE.txt"
  !if /FileExists "${PROGRAMS}\cortessa-encode.exe"
    File "${PROGRAMS}\cortessa-encode.exe"
  !endif
  !if /FileExists "${PROGRAMS}\abastix-sim.exe"
    File "${PROGRAMS}\abastix-sim.exe"
  !endif
  !ifdef README
    File "/oname=LEIA-ME.txt" "${README}"
  !endif
  ; Vigilato.ini and LOG are never written here: the program makes them, and an upgrade keeps them.

  SetShellVarContext current
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\vigilato.exe" "" "$INSTDIR\vigilato.exe" 0
  CreateShortCut "$SMPROGRAMS\${PRODUCT}\Desinstalar o ${PRODUCT}.lnk" "$INSTDIR\Desinstalar.exe"
  ; Started at every log-on by a Startup shortcut, not the Run key: only a shortcut carries the working
  ; folder, and the logs must land in the installation folder.
  CreateShortCut "$SMSTARTUP\${PRODUCT}.lnk" "$INSTDIR\vigilato.exe" "" "$INSTDIR\vigilato.exe" 0

  WriteUninstaller "$INSTDIR\Desinstalar.exe"
  WriteRegStr HKCU "${SETTINGS_KEY}" "InstallDir" "$INSTDIR"
  WriteRegStr HKCU "${SETTINGS_KEY}" "Version" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vigilato.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Desinstalar.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Desinstalar.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1

SectionEnd

Section "Uninstall"
  Call un.EndRunningProgram
  SetShellVarContext current
  Delete "$SMSTARTUP\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Desinstalar o ${PRODUCT}.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  Delete "$INSTDIR\vigilato.exe"
  Delete "$INSTDIR\fbclient.dll"
  Delete "$INSTDIR\firebird.msg"
  Delete "$INSTDIR\IPLicense.txt"
  Delete "$INSTDIR\IDPLicense.txt"
  Delete "$INSTDIR\libtommath-LICENSE.txt"
  Delete "$INSTDIR\cortessa-encode.exe"
  Delete "$INSTDIR\abastix-sim.exe"
  Delete "$INSTDIR\LEIA-ME.txt"
  Delete "$INSTDIR\Desinstalar.exe"
  ; Vigilato.ini and the LOG folder stay; the folder goes only when nothing else is left in it.
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "${SETTINGS_KEY}"
SectionEnd
