; Per-user installer of Convertitore Quarbo, built by scripts/build-windows.sh:
;   makensis -NOCD -DDIST=<folder with the two .exe files> -DVERSION=<x.y> -DOUTFILE=<installer.exe> \
;            scripts/windows/installer.nsi   (from the top of the source tree)
; The program writes its results next to itself, so it goes into a folder its
; user owns (%LOCALAPPDATA%\Programs) and needs no administrator rights.
; The uninstaller removes the program and never the user's Conversioni folder.

; The program runs only on 64-bit Windows, and so does its installer.
Target amd64-unicode
SetCompressor /SOLID lzma

!define APP_NAME "Convertitore Quarbo"
!define APP_EXE "convertitore-quarbo.exe"
!define WORKER_EXE "convertitore-quarbo-worker.exe"
!define UNINSTALLER "Disinstalla Convertitore Quarbo.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\ConvertitoreQuarbo"

Name "${APP_NAME}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\${APP_NAME}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"

!include "MUI2.nsh"
!define MUI_ICON "resources\convertitore-quarbo.ico"
!define MUI_UNICON "resources\convertitore-quarbo.ico"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Italian"

Function .onInit
    SetShellVarContext current
FunctionEnd

Function un.onInit
    SetShellVarContext current
FunctionEnd

Section
    SetOutPath "$INSTDIR"
    File "${DIST}\${APP_EXE}"
    File "${DIST}\${WORKER_EXE}"
    WriteUninstaller "$INSTDIR\${UNINSTALLER}"
    CreateShortcut "$SMPROGRAMS\${APP_NAME}.lnk" "$INSTDIR\${APP_EXE}"

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${APP_NAME}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${APP_EXE}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    Delete "$INSTDIR\${APP_EXE}"
    Delete "$INSTDIR\${WORKER_EXE}"
    Delete "$INSTDIR\${UNINSTALLER}"
    Delete "$SMPROGRAMS\${APP_NAME}.lnk"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    ; Removed only when empty: the results in Conversioni stay where they are.
    RMDir "$INSTDIR"
SectionEnd
