; The station installer: puts vigilato.exe and the tools an installer uses on site into a folder the
; station's user can write (the program keeps Vigilato.ini beside itself and its LOG folder under its
; working folder), starts it at every log-on of that user and from the Start menu with that folder as the
; working folder, and removes all but the settings and the logs again.
; Where the station already has a program of this name (an earlier Vigilato, or the program Vigilato
; replaces), it installs into that program's folder (unless /D= or the technician names another), keeps
; its Vigilato.ini and LOG as they are, ends it in order, and removes every other start-up entry that
; would start a vigilato.exe, so that one copy starts at log-on. What it did goes to the details, the
; finish page and Instalador.log in the installation folder; a folder it cannot write, or an earlier
; program it cannot end or whose start-up entries it cannot remove, stops it before it changes anything
; (silent mode: exit code 3 or 4, the log in %TEMP%\Vigilato-Instalador.log).
; With the option "Monitorar também sem usuário conectado (serviço do Windows)" (on the directory page, or
; /SERVICE silently) it installs for the machine: it asks for an administrator's rights (that mode only),
; puts what the service runs (vigilato-service.exe, the Firebird client it loads, the client's message file)
; and the uninstaller in %ProgramFiles%\Vigilato, a folder whose rights it sets so that only administrators
; change it, and checks, registers the program there as the service "Vigilato", told the installation
; folder (the station's data: Vigilato.ini, LOG, the desktop program) on its command line, and sets the
; rights of that folder's LOG and Status (installer-helper.exe does it through Windows' service and security
; functions); it puts the Startup and Start-menu shortcuts in all users' menus: the desktop program starts
; at every log-on, as the service's view. An elevated run never starts a program of the installation
; folder itself (users write there): the finish page's "start" asks the desktop's shell to start it as the
; user logged on, or leaves it to the next log-on. An installation over one with the
; service keeps the service: it is stopped (at most a minute, else nothing is replaced: exit code 5),
; its files replaced, and started again; a service that cannot be registered or started leaves the
; program installed with exit code 6. The uninstaller stops and removes the service and the program folder.
;   makensis -DVERSION=1.0.0 -DPROGRAMS=DIR -DREADME=installer/LEIA-ME.txt -DOUTFILE=Setup.exe [-DTARGET=amd64-unicode]
; PROGRAMS holds vigilato.exe, the Firebird client it ships (fbclient.dll, its message file firebird.msg
; and the client's licence texts), installer-helper.exe (run by the installer from its own files, never
; installed) and, where they were built, vigilato-service.exe (without it the service option stops the
; installation), cortessa-encode.exe and abastix-sim.exe.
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
!include "FileFunc.nsh"

!define PRODUCT "Vigilato"
!define SETTINGS_KEY "Software\Vigilato"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vigilato"
; The hidden window every running vigilato.exe has: closing it ends the program in order.
!define SESSION_WINDOW_CLASS "VigilatoSession"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
; Never under Program Files: the station's user must be able to write there. No InstallDir: $INSTDIR is
; empty in .onInit unless /D= named a folder, and .onInit proposes the earlier program's folder, or this.
!define DEFAULT_FOLDER "C:\Vigilato"
; Exit codes of a silent install that changed nothing (0: installed; 1 and 2 are NSIS's own).
!define EXIT_FOLDER_NOT_WRITABLE 3
!define EXIT_EARLIER_PROGRAM_KEPT 4
!define EXIT_SERVICE_NOT_STOPPED 5
!define EXIT_SERVICE_NOT_REGISTERED 6
!define SERVICE_OPTION_TEXT "Monitorar também sem usuário conectado (serviço do Windows)"
; What the service runs goes where only administrators write, as Windows' own services' programs do: the
; Program Files of the programs' bitness.
!if "${TARGET}" == "amd64-unicode"
  !define PROGRAM_FILES "$PROGRAMFILES64"
!else
  !define PROGRAM_FILES "$PROGRAMFILES"
!endif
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

Var DirectoryText  ; the directory page's text: where an earlier program was found, if one was
Var EarlierFolder  ; the folder of the earlier program found on the station, "" when none was
Var EarlierHow     ; how it was found, in a few words
Var Outcome        ; what the installation did, for the finish page
Var Log            ; this run's log, kept in the plug-ins folder until the installation folder takes it
Var Failed         ; what stopped the installation, "" while nothing has
Var Counted        ; how many lines of a helper's report had the letter asked for
Var ReportFunction ; the function ForEachReportLine calls for each line
Var Line
Var Kind
Var Text
Var ServiceMode    ; 1 when this run installs the service: the option, /SERVICE, or a service found
Var ServiceFound   ; 1 when an earlier installation registered the service
Var ServiceStopped ; 1 once this run stopped the service, which it starts again whatever happens
Var ServiceBox     ; the option's check box on the directory page
Var ServiceOutcome ; what became of the service, for the finish page
Var ProgramFolder  ; where the service's program goes: %ProgramFiles%\Vigilato
Var Uninstaller    ; the uninstaller: in the program folder with the service, else the installation folder
Var DataFolder     ; the uninstaller's: the installation folder, the station's data
Var InProgramFolder ; the uninstaller's: 1 when it runs from the service's program folder

; The directory page says where an earlier program was found; the finish page what the installation did.
!define MUI_DIRECTORYPAGE_TEXT_TOP "$DirectoryText"
!define MUI_PAGE_CUSTOMFUNCTION_SHOW AddServiceOption
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE CheckFolderOnPage
!define MUI_FINISHPAGE_TEXT "$Outcome"
!define MUI_FINISHPAGE_TEXT_LARGE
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

; Ends a running vigilato.exe before the uninstaller removes its files: asked first to close (it ends in
; order, as at the end of a Windows session), ended by force only if it has not gone after 15 s. (The
; installer ends every running vigilato.exe, of whatever folder, through installer-helper.exe.)
Function un.EndRunningProgram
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


; Runs installer-helper.exe with ARGUMENTS and its report file as the last argument; leaves its exit code
; (or "error") on the stack.
!macro Helper ARGUMENTS
  Delete "$PLUGINSDIR\report.txt"
  nsExec::Exec '"$PLUGINSDIR\installer-helper.exe" ${ARGUMENTS} "$PLUGINSDIR\report.txt"'
!macroend

; Calls FUNCTION for each line of the helper's last report with that line's letter in $Kind and its text
; in $Text.
!macro ForEachReportLine FUNCTION
  GetFunctionAddress $ReportFunction ${FUNCTION}
  Call ForEachReportLine
!macroend
Function ForEachReportLine
  Push $1
  Push $2
  StrCpy $1 $ReportFunction
  ClearErrors
  FileOpen $2 "$PLUGINSDIR\report.txt" r
  ${IfNot} ${Errors}
    ${Do}
      ClearErrors
      FileReadUTF16LE $2 $Line
      ${IfThen} ${Errors} ${|} ${ExitDo} ${|}
      StrCpy $Kind $Line 1
      StrCpy $Text $Line "" 2
      ${Do}
        StrCpy $Line $Text 1 -1
        ${If} $Line == "$\r"
        ${OrIf} $Line == "$\n"
          StrCpy $Text $Text -1
        ${Else}
          ${ExitDo}
        ${EndIf}
      ${Loop}
      Push $1
      Push $2
      Call $1
      Pop $2
      Pop $1
    ${Loop}
    FileClose $2
  ${EndIf}
  Pop $2
  Pop $1
FunctionEnd

; A line of the details, and of this run's log.
!macro Report TEXT
  Push "${TEXT}"
  Call Report
!macroend
Function Report
  Exch $0
  DetailPrint "$0"
  FileWriteUTF16LE $Log "$0$\r$\n"
  Pop $0
FunctionEnd

Function TakeFound
  ${If} $Kind == "D"
    StrCpy $EarlierFolder $Text
  ${ElseIf} $Kind == "W"
    StrCpy $EarlierHow $Text
  ${EndIf}
FunctionEnd

Function ReportFound
  ${If} $Kind == "F"
    !insertmacro Report "Programa anterior encontrado: $Text"
  ${EndIf}
FunctionEnd

Function ReportBlocked
  ${If} $Kind == "B"
    !insertmacro Report "Impedido: $Text"
    IntOp $Counted $Counted + 1
  ${EndIf}
FunctionEnd

Function ReportStopped
  ${If} $Kind == "S"
    !insertmacro Report "Programa encerrado: $Text"
    IntOp $Counted $Counted + 1
  ${EndIf}
FunctionEnd

; The service's steps: "S" stopped, "V" done, "A" a recovery setting Windows did not take (counted).
Function ReportService
  ${If} $Kind == "S"
  ${OrIf} $Kind == "V"
    !insertmacro Report "Serviço do Windows: $Text"
  ${ElseIf} $Kind == "A"
    !insertmacro Report "Aviso: o Windows não aceitou do serviço: $Text"
    IntOp $Counted $Counted + 1
  ${EndIf}
FunctionEnd

Function ReportRemoved
  ${If} $Kind == "R"
    !insertmacro Report "Removido da inicialização do Windows: $Text"
    IntOp $Counted $Counted + 1
  ${EndIf}
FunctionEnd

Function .onInit
  InitPluginsDir
  File "/oname=$PLUGINSDIR\installer-helper.exe" "${PROGRAMS}\installer-helper.exe"
  !insertmacro Helper "find"
  Pop $0
  !insertmacro ForEachReportLine TakeFound
  CopyFiles /SILENT "$PLUGINSDIR\report.txt" "$PLUGINSDIR\found.txt"
  ; $INSTDIR holds what /D= named, and nothing when it named nothing.
  ${If} $INSTDIR == ""
    StrCpy $INSTDIR "${DEFAULT_FOLDER}"
    ${IfThen} $EarlierFolder != "" ${|} StrCpy $INSTDIR $EarlierFolder ${|}
  ${EndIf}
  ${If} $EarlierFolder != ""
    StrCpy $DirectoryText "Um vigilato.exe anterior foi encontrado em $EarlierFolder ($EarlierHow). Instalado \
      nessa pasta, o ${PRODUCT} usa o Vigilato.ini dela, que fica como está, assim como a pasta LOG. O \
      programa anterior será encerrado, e as entradas que o iniciariam com o Windows, removidas. Para \
      instalar em outra pasta, escolha-a abaixo."
  ${Else}
    StrCpy $DirectoryText "$(^DirText)"
  ${EndIf}
  ; The service: asked for, or registered by an earlier installation and kept (only the uninstaller
  ; removes it).
  StrCpy $ServiceMode 0
  StrCpy $ServiceFound 0
  StrCpy $ServiceStopped 0
  StrCpy $ProgramFolder "${PROGRAM_FILES}\${PRODUCT}"
  !insertmacro Helper "service-installed"
  Pop $0
  ${If} $0 == 0
    StrCpy $ServiceFound 1
    StrCpy $ServiceMode 1
  ${EndIf}
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/SERVICE" $R1
  ${IfNot} ${Errors}
    StrCpy $ServiceMode 1
  ${EndIf}
  ${If} $ServiceMode == 1
    Push $R0
    Call ElevateForService
  ${EndIf}
FunctionEnd

; Runs this installer again with an administrator's rights and the parameters on the stack (and the
; folder), and ends with its exit code, unless this run has them already or is that run (/ELEVADO: where
; Windows runs it without the rights, with UAC off for a user, say, it goes on and says what it could not
; do, rather than ask again and again).
; The folder goes last, as Windows runs the installer (/D=) and the uninstaller (_?=).
!macro ElevateForService UN FOLDER_SWITCH
Function ${UN}ElevateForService
  Exch $0
  !insertmacro Helper "elevated"
  Pop $1
  ${GetParameters} $2
  ClearErrors
  ${GetOptions} $2 "/ELEVADO" $3
  ${If} $1 == 0
  ${OrIfNot} ${Errors}
    Pop $0
    Return
  ${EndIf}
  HideWindow
  !insertmacro Helper 'run-elevated "$EXEPATH" "$0 /ELEVADO ${FOLDER_SWITCH}$INSTDIR"'
  Pop $1
  ${IfThen} $1 == "error" ${|} StrCpy $1 1 ${|}
  SetErrorLevel $1
  Quit
FunctionEnd
!macroend
!insertmacro ElevateForService "" "/D="
!insertmacro ElevateForService "un." "_?="

; The option's check box, across the page above the folder's box, where the page's text leaves room.
Function AddServiceOption
  System::Call "*(i,i,i,i)p.r1"
  System::Call "user32::GetWindowRect(p $mui.DirectoryPage.Text, p r1)"
  System::Call "user32::MapWindowPoints(p 0, p $mui.DirectoryPage, p r1, i 2)"
  System::Call "*$1(i.r2,i.r3,i.r4,i)"
  System::Call "user32::GetWindowRect(p $mui.DirectoryPage.DirectoryBox, p r1)"
  System::Call "user32::MapWindowPoints(p 0, p $mui.DirectoryPage, p r1, i 2)"
  System::Call "*$1(i,i.r5,i,i)"
  System::Call "user32::GetWindowRect(p $mui.DirectoryPage.SpaceRequired, p r1)"
  System::Call "*$1(i,i.r6,i,i.r7)"
  System::Free $1
  IntOp $4 $4 - $2  ; the text's width
  IntOp $8 $7 - $6  ; a line of text
  IntOp $8 $8 + 6   ; the check box's height
  IntOp $9 $5 - $8
  IntOp $9 $9 - 6   ; the check box's top
  ; WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
  System::Call 'user32::CreateWindowExW(i 0, w "Button", w "${SERVICE_OPTION_TEXT}", i 0x50010003, \
    i r2, i r9, i r4, i r8, p $mui.DirectoryPage, p 1300, p 0, p 0) p.r0'
  StrCpy $ServiceBox $0
  SendMessage $mui.DirectoryPage.Text ${WM_GETFONT} 0 0 $1
  SendMessage $ServiceBox ${WM_SETFONT} $1 1
  ; The text ends above it.
  IntOp $7 $9 - $3
  IntOp $7 $7 - 2
  System::Call "user32::SetWindowPos(p $mui.DirectoryPage.Text, p 0, i 0, i 0, i r4, i r7, i 0x16)"
  ${If} $ServiceMode == 1
    SendMessage $ServiceBox ${BM_SETCHECK} ${BST_CHECKED} 0
  ${EndIf}
  ; A service registered before stays; the uninstaller removes it.
  ${If} $ServiceFound == 1
    EnableWindow $ServiceBox 0
  ${EndIf}
FunctionEnd

; Whether this user can write into FOLDER (made if missing); "" on the stack when so, else what to tell.
Function FolderWritable
  Exch $0
  Push $1
  Push $2
  StrCpy $1 ""
  ${IfNot} ${FileExists} "$0\*.*"
    StrCpy $1 "$0"
    ClearErrors
    CreateDirectory "$0"
  ${EndIf}
  ClearErrors
  FileOpen $2 "$0\vigilato-instalador.tmp" w
  ${If} ${Errors}
    StrCpy $0 "A pasta $0 não pode ser gravada por este usuário do Windows (um programa anterior \
      instalado por um administrador, em Arquivos de Programas, por exemplo). Nada foi instalado nem \
      alterado. Instale com um usuário que possa gravar nessa pasta (um administrador) ou em outra pasta."
  ${Else}
    FileClose $2
    Delete "$0\vigilato-instalador.tmp"
    StrCpy $0 ""
  ${EndIf}
  ; A folder the check made goes again (when nothing else is in it), as if never asked.
  ${IfThen} $1 != "" ${|} RMDir "$1" ${|}
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; Stops the installation when the file NAME of the installation folder cannot be replaced.
!macro CheckReplaceable NAME
  ${If} ${FileExists} "$INSTDIR\${NAME}"
    ClearErrors
    FileOpen $1 "$INSTDIR\${NAME}" a
    ${If} ${Errors}
      StrCpy $Failed "O arquivo $INSTDIR\${NAME} não pode ser substituído por este usuário do Windows. \
        O programa anterior foi encerrado; nada mais foi alterado."
      Push ${EXIT_FOLDER_NOT_WRITABLE}
      Call StopInstallation
    ${Else}
      FileClose $1
    ${EndIf}
  ${EndIf}
!macroend

Function CheckFolderOnPage
  Push $INSTDIR
  Call FolderWritable
  Pop $0
  ${If} $0 != ""
    MessageBox MB_OK|MB_ICONEXCLAMATION "$0"
    Abort
  ${EndIf}
  SendMessage $ServiceBox ${BM_GETCHECK} 0 0 $0
  ${If} $0 == ${BST_CHECKED}
  ${AndIf} $ServiceMode != 1
    StrCpy $ServiceMode 1
    ; Elevated, the installer goes on in a run of its own, the option chosen.
    Push "/SERVICE"
    Call ElevateForService
  ${EndIf}
FunctionEnd

; Stops the installation before anything changed: $Failed says why; the log goes to %TEMP%.
Function StopInstallation
  Exch $0
  !insertmacro Report "$Failed"
  FileClose $Log
  CopyFiles /SILENT "$PLUGINSDIR\Instalador.log" "$TEMP\Vigilato-Instalador.log"
  ; A service this run stopped runs again on the files it had.
  ${If} $ServiceStopped == 1
    !insertmacro Helper "service-start"
  ${EndIf}
  MessageBox MB_OK|MB_ICONSTOP "$Failed$\r$\n$\r$\nDetalhes: $TEMP\Vigilato-Instalador.log" /SD IDOK
  SetErrorLevel $0
  Pop $0
  Abort
FunctionEnd

Function StartInstalledProgram
  ; The working folder is the installation folder: the program writes its logs under it. Users write
  ; there, so the program starts as the user logged on, never with this run's administrator's rights.
  !insertmacro Helper 'run-unelevated "$INSTDIR\vigilato.exe" "$INSTDIR"'
  Pop $0
  ${If} $0 != 0
    MessageBox MB_OK|MB_ICONINFORMATION "O ${PRODUCT} não foi iniciado agora (o instalador roda como \
      administrador): ele inicia no próximo logon, pelo atalho da inicialização do Windows." /SD IDOK
  ${EndIf}
FunctionEnd

; Makes the service's program folder one that only administrators change (a link where it should be
; stops the installation) and puts in it what the service runs and the uninstaller.
Function InstallServiceProgram
  !insertmacro Helper 'program-folder "$ProgramFolder"'
  Pop $0
  !insertmacro ForEachReportLine ReportService
  StrCpy $Counted 0
  !insertmacro ForEachReportLine ReportBlocked
  ${If} $0 != 0
  ${OrIf} $Counted != 0
    StrCpy $Failed "A pasta $ProgramFolder, do programa do serviço, não pôde ser preparada: veja acima. Nada \
      foi instalado."
    Push ${EXIT_SERVICE_NOT_REGISTERED}
    Call StopInstallation
  ${EndIf}
  SetOutPath "$ProgramFolder"
  !if /FileExists "${PROGRAMS}\vigilato-service.exe"
    File "${PROGRAMS}\vigilato-service.exe"
  !endif
  ; The Firebird client the service loads from beside itself, with what the client reads from its folder.
  File "${PROGRAMS}\fbclient.dll"
  File "${PROGRAMS}\firebird.msg"
  File "${PROGRAMS}\IPLicense.txt"
  File "${PROGRAMS}\IDPLicense.txt"
  File "${PROGRAMS}\libtommath-LICENSE.txt"
  WriteUninstaller "$ProgramFolder\Desinstalar.exe"
  !insertmacro Report "Programa do serviço instalado em $ProgramFolder."
FunctionEnd

; Registers the service for this installation (or brings it up to date) and starts it.
Function RegisterService
  !insertmacro Helper 'service-register "$ProgramFolder" "$INSTDIR"'
  Pop $0
  StrCpy $Counted 0
  !insertmacro ForEachReportLine ReportService
  StrCpy $R5 $Counted
  StrCpy $Counted 0
  !insertmacro ForEachReportLine ReportBlocked
  ${If} $0 != 0
  ${OrIf} $Counted != 0
    !insertmacro Report "O serviço do Windows não pôde ser registrado: veja acima."
    StrCpy $ServiceOutcome "O serviço do Windows NÃO foi registrado: veja Instalador.log."
    SetErrorLevel ${EXIT_SERVICE_NOT_REGISTERED}
    Return
  ${EndIf}
  !insertmacro Helper "service-start"
  Pop $0
  StrCpy $ServiceStopped 0
  !insertmacro ForEachReportLine ReportService
  StrCpy $Counted 0
  !insertmacro ForEachReportLine ReportBlocked
  ${If} $0 != 0
  ${OrIf} $Counted != 0
    StrCpy $ServiceOutcome "O serviço do Windows foi registrado mas NÃO iniciou: veja Instalador.log."
    SetErrorLevel ${EXIT_SERVICE_NOT_REGISTERED}
    Return
  ${EndIf}
  StrCpy $ServiceOutcome "Serviço do Windows registrado e iniciado: o monitoramento segue sem usuário conectado."
  ${If} $R5 != 0
    StrCpy $ServiceOutcome "$ServiceOutcome Avisos: $R5 (veja Instalador.log)."
  ${EndIf}
FunctionEnd

Section "Vigilato" SecProgram
  SectionIn RO
  ; With the service the installation is the machine's: every user's log-on starts the service's view.
  ${If} $ServiceMode == 1
    SetShellVarContext all
  ${Else}
    SetShellVarContext current
  ${EndIf}
  FileOpen $Log "$PLUGINSDIR\Instalador.log" w
  FileWriteUTF16LE /BOM $Log ""
  ${GetTime} "" "L" $0 $1 $2 $3 $4 $5 $6
  !insertmacro Report "Instalador do ${PRODUCT} ${VERSION}, $2-$1-$0 $4:$5:$6"
  !insertmacro Report "Pasta de instalação: $INSTDIR"
  CopyFiles /SILENT "$PLUGINSDIR\found.txt" "$PLUGINSDIR\report.txt"
  !insertmacro ForEachReportLine ReportFound

  ; Everything that could stop the installation is asked before anything changes.
  !if ! /FileExists "${PROGRAMS}\vigilato-service.exe"
    ${If} $ServiceMode == 1
      StrCpy $Failed "Este instalador não traz o serviço do Windows (vigilato-service.exe). Nada foi \
        instalado nem alterado."
      Push ${EXIT_SERVICE_NOT_REGISTERED}
      Call StopInstallation
    ${EndIf}
  !endif
  ; With the service this run writes into the installation folder with an administrator's rights: never
  ; through a link a user put in its place.
  ${If} $ServiceMode == 1
  ${AndIf} ${FileExists} "$INSTDIR\*.*"
    !insertmacro Helper 'plain-folder "$INSTDIR"'
    Pop $0
    ${If} $0 != 0
      !insertmacro ForEachReportLine ReportBlocked
      StrCpy $Failed "A pasta de instalação $INSTDIR não é uma pasta comum: veja acima. Nada foi instalado \
        nem alterado."
      Push ${EXIT_FOLDER_NOT_WRITABLE}
      Call StopInstallation
    ${EndIf}
  ${EndIf}
  Push $INSTDIR
  Call FolderWritable
  Pop $Failed
  ${If} $Failed != ""
    Push ${EXIT_FOLDER_NOT_WRITABLE}
    Call StopInstallation
  ${EndIf}
  !insertmacro Helper 'check "$SMSTARTUP\${PRODUCT}.lnk"'
  Pop $0
  StrCpy $Counted 0
  !insertmacro ForEachReportLine ReportBlocked
  ${If} $0 != 0
  ${OrIf} $Counted != 0
    StrCpy $Failed "O programa anterior não pode ser encerrado, ou suas entradas na inicialização do Windows \
      não podem ser removidas, por este usuário do Windows. Nada foi instalado nem alterado. Instale com \
      um usuário que possa fazê-lo (um administrador)."
    Push ${EXIT_EARLIER_PROGRAM_KEPT}
    Call StopInstallation
  ${EndIf}

  ; The service, running on the files about to be replaced, stops first: they are replaced only once its
  ; process has ended.
  ${If} $ServiceFound == 1
    !insertmacro Helper "service-stop"
    Pop $0
    StrCpy $ServiceStopped 1
    !insertmacro ForEachReportLine ReportService
    StrCpy $Counted 0
    !insertmacro ForEachReportLine ReportBlocked
    ${If} $0 != 0
    ${OrIf} $Counted != 0
      StrCpy $Failed "O serviço Vigilato não parou em um minuto: nenhum arquivo foi substituído. Pare o \
        serviço (Serviços do Windows) e instale de novo."
      Push ${EXIT_SERVICE_NOT_STOPPED}
      Call StopInstallation
    ${EndIf}
  ${EndIf}

  ; A running copy, of this folder or another, is ended before its files are replaced: two would send
  ; every change twice.
  !insertmacro Helper "stop"
  Pop $0
  StrCpy $Counted 0
  !insertmacro ForEachReportLine ReportStopped
  StrCpy $R1 $Counted
  StrCpy $Counted 0
  !insertmacro ForEachReportLine ReportBlocked
  ${If} $0 != 0
  ${OrIf} $Counted != 0
    StrCpy $Failed "O programa anterior em execução não pôde ser encerrado. Nada foi instalado nem alterado."
    Push ${EXIT_EARLIER_PROGRAM_KEPT}
    Call StopInstallation
  ${EndIf}
  ; Files of the earlier program that this one replaces must be writable now that it has ended.
  !insertmacro CheckReplaceable vigilato.exe
  !insertmacro CheckReplaceable vigilato-service.exe
  !insertmacro CheckReplaceable fbclient.dll
  !insertmacro CheckReplaceable firebird.msg
  !insertmacro CheckReplaceable IPLicense.txt
  !insertmacro CheckReplaceable IDPLicense.txt
  !insertmacro CheckReplaceable libtommath-LICENSE.txt
  !insertmacro CheckReplaceable cortessa-encode.exe
  !insertmacro CheckReplaceable abastix-sim.exe
  !insertmacro CheckReplaceable LEIA-ME.txt
  !insertmacro CheckReplaceable Desinstalar.exe

  ; What the station has stays: the settings beside the program and the logs under it. Settings found
  ; beside an earlier program in another folder go along, as a copy, when the folder chosen has none.
  ${If} ${FileExists} "$INSTDIR\Vigilato.ini"
    StrCpy $R2 "Configurações encontradas e mantidas: $INSTDIR\Vigilato.ini."
    StrCpy $R4 "Vigilato.ini encontrado e mantido."
  ${ElseIf} $EarlierFolder != ""
  ${AndIf} ${FileExists} "$EarlierFolder\Vigilato.ini"
    CopyFiles /SILENT "$EarlierFolder\Vigilato.ini" "$INSTDIR\Vigilato.ini"
    StrCpy $R2 "Configurações copiadas de $EarlierFolder\Vigilato.ini para $INSTDIR."
    StrCpy $R4 "Vigilato.ini copiado de $EarlierFolder."
  ${Else}
    StrCpy $R2 "Nenhuma configuração encontrada: o ${PRODUCT} pede as configurações ao iniciar."
    StrCpy $R4 "Nenhum Vigilato.ini: o ${PRODUCT} pede as configurações ao iniciar."
  ${EndIf}
  !insertmacro Report "$R2"
  ${If} ${FileExists} "$INSTDIR\LOG\*.*"
    !insertmacro Report "Registros mantidos: $INSTDIR\LOG."
  ${EndIf}

  StrCpy $Uninstaller "$INSTDIR\Desinstalar.exe"
  ${If} $ServiceMode == 1
    Call InstallServiceProgram
    StrCpy $Uninstaller "$ProgramFolder\Desinstalar.exe"
  ${EndIf}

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
  ; The service runs only from its program folder: an earlier installation's copy here goes, with the
  ; uninstaller that now lies there.
  ${If} $ServiceMode == 1
    Delete "$INSTDIR\vigilato-service.exe"
    Delete "$INSTDIR\Desinstalar.exe"
  ${EndIf}
  ; Vigilato.ini and LOG are never written here: the program makes them, and an upgrade keeps them.

  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\vigilato.exe" "" "$INSTDIR\vigilato.exe" 0
  CreateShortCut "$SMPROGRAMS\${PRODUCT}\Desinstalar o ${PRODUCT}.lnk" "$Uninstaller"
  ; The technician's guide (LEIA-ME.txt), in Portuguese, one click from the Start menu.
  !ifdef README
    CreateShortCut "$SMPROGRAMS\${PRODUCT}\Leia-me.lnk" "$INSTDIR\LEIA-ME.txt"
  !endif
  ; Started at every log-on by a Startup shortcut, not the Run key: only a shortcut carries the working
  ; folder, and the logs must land in the installation folder.
  CreateShortCut "$SMSTARTUP\${PRODUCT}.lnk" "$INSTDIR\vigilato.exe" "" "$INSTDIR\vigilato.exe" 0

  ${If} $ServiceMode != 1
    WriteUninstaller "$INSTDIR\Desinstalar.exe"
  ${EndIf}
  ; HKCU, or HKLM for the machine's installation with the service.
  WriteRegStr SHCTX "${SETTINGS_KEY}" "InstallDir" "$INSTDIR"
  WriteRegStr SHCTX "${SETTINGS_KEY}" "Version" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vigilato.exe"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$Uninstaller"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$Uninstaller" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${If} $ServiceMode == 1
    WriteRegStr HKLM "${SETTINGS_KEY}" "ProgramFolder" "$ProgramFolder"
    ; What a per-user installation of this user left is now the machine's.
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    DeleteRegKey HKCU "${SETTINGS_KEY}"
    SetShellVarContext current
    Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
    Delete "$SMPROGRAMS\${PRODUCT}\Desinstalar o ${PRODUCT}.lnk"
    Delete "$SMPROGRAMS\${PRODUCT}\Leia-me.lnk"
    RMDir "$SMPROGRAMS\${PRODUCT}"
    SetShellVarContext all
    Call RegisterService
  ${EndIf}

  ; One copy starts at log-on: every other entry that would start a vigilato.exe goes, the installer's own
  ; shortcut above stays.
  !insertmacro Helper 'remove "$SMSTARTUP\${PRODUCT}.lnk"'
  Pop $0
  StrCpy $Counted 0
  !insertmacro ForEachReportLine ReportRemoved
  StrCpy $R3 $Counted
  StrCpy $Counted 0
  !insertmacro ForEachReportLine ReportBlocked
  ${If} $0 != 0
  ${OrIf} $Counted != 0
    ; Seen possible a moment ago: another program changed them meanwhile. The program is installed; the
    ; technician is told which entries are left.
    !insertmacro Report "Entradas de inicialização do programa anterior não removidas: veja acima."
    SetErrorLevel ${EXIT_EARLIER_PROGRAM_KEPT}
  ${EndIf}

  ; The finish page has room for a few short lines; the log says it all.
  StrCpy $Outcome "O ${PRODUCT} ${VERSION} foi instalado em $INSTDIR.$\r$\n$\r$\n$R4"
  ${If} $R1 != 0
    StrCpy $Outcome "$Outcome$\r$\nProgramas anteriores encerrados: $R1."
  ${EndIf}
  ${If} $R3 != 0
    StrCpy $Outcome "$Outcome$\r$\nEntradas de inicialização removidas: $R3."
  ${EndIf}
  ${If} $ServiceMode == 1
    StrCpy $Outcome "$Outcome$\r$\n$ServiceOutcome"
  ${EndIf}
  StrCpy $Outcome "$Outcome$\r$\nDetalhes em Instalador.log, nessa pasta."
  !insertmacro Report "Instalação concluída."
  FileClose $Log
  CopyFiles /SILENT "$PLUGINSDIR\Instalador.log" "$INSTDIR\Instalador.log"
SectionEnd

Function un.onInit
  StrCpy $ServiceMode 0
  ; Run from the service's program folder, it removes that folder and the programs of the installation
  ; folder the machine's settings name (only administrators write both).
  StrCpy $DataFolder $INSTDIR
  StrCpy $InProgramFolder 0
  ReadRegStr $0 HKLM "${SETTINGS_KEY}" "ProgramFolder"
  ReadRegStr $1 HKLM "${SETTINGS_KEY}" "InstallDir"
  ${If} $0 != ""
  ${AndIf} $0 == $INSTDIR
  ${AndIf} $1 != ""
    StrCpy $InProgramFolder 1
    StrCpy $DataFolder $1
  ${EndIf}
  InitPluginsDir
  File "/oname=$PLUGINSDIR\installer-helper.exe" "${PROGRAMS}\installer-helper.exe"
  !insertmacro Helper "service-installed"
  Pop $0
  ${If} $0 == 0
    StrCpy $ServiceMode 1
    ; Only an administrator removes a service.
    ${GetParameters} $R0
    Push $R0
    Call un.ElevateForService
  ${EndIf}
FunctionEnd

; The helper's last report in the details.
Function un.DetailReport
  ClearErrors
  FileOpen $2 "$PLUGINSDIR\report.txt" r
  ${IfNot} ${Errors}
    ${Do}
      ClearErrors
      FileReadUTF16LE $2 $Line
      ${IfThen} ${Errors} ${|} ${ExitDo} ${|}
      StrCpy $Text $Line -2 2
      DetailPrint "Serviço do Windows: $Text"
    ${Loop}
    FileClose $2
  ${EndIf}
FunctionEnd

!macro RemoveShortcuts
  Delete "$SMSTARTUP\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Desinstalar o ${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Leia-me.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
!macroend

Section "Uninstall"
  Call un.EndRunningProgram
  ${If} $ServiceMode == 1
    !insertmacro Helper "service-remove"
    Pop $0
    Call un.DetailReport
    ${If} $0 != 0
      MessageBox MB_OK|MB_ICONSTOP "O serviço Vigilato não pôde ser parado e removido: nada foi desinstalado." /SD IDOK
      SetErrorLevel ${EXIT_SERVICE_NOT_STOPPED}
      Quit
    ${EndIf}
    SetShellVarContext all
    !insertmacro RemoveShortcuts
    ; The service's status for the desktop program; its logs stay in LOG.
    RMDir /r "$DataFolder\Status"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    DeleteRegKey HKLM "${SETTINGS_KEY}"
  ${EndIf}
  SetShellVarContext current
  !insertmacro RemoveShortcuts
  Delete "$DataFolder\vigilato.exe"
  Delete "$DataFolder\vigilato-service.exe"
  Delete "$DataFolder\fbclient.dll"
  Delete "$DataFolder\firebird.msg"
  Delete "$DataFolder\IPLicense.txt"
  Delete "$DataFolder\IDPLicense.txt"
  Delete "$DataFolder\libtommath-LICENSE.txt"
  Delete "$DataFolder\cortessa-encode.exe"
  Delete "$DataFolder\abastix-sim.exe"
  Delete "$DataFolder\LEIA-ME.txt"
  Delete "$DataFolder\Desinstalar.exe"
  ; Vigilato.ini, the LOG folder and the installations' log (Instalador.log) stay; the folder goes only when nothing else is left in it.
  RMDir "$DataFolder"
  ${If} $InProgramFolder == 1
    Delete "$INSTDIR\vigilato-service.exe"
    Delete "$INSTDIR\fbclient.dll"
    Delete "$INSTDIR\firebird.msg"
    Delete "$INSTDIR\IPLicense.txt"
    Delete "$INSTDIR\IDPLicense.txt"
    Delete "$INSTDIR\libtommath-LICENSE.txt"
    ; The Firebird client's own log, beside it (on Windows the service may not write there; Wine lets it).
    Delete "$INSTDIR\firebird.log"
    Delete "$INSTDIR\Desinstalar.exe"
    RMDir "$INSTDIR"
  ${EndIf}
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "${SETTINGS_KEY}"
SectionEnd
