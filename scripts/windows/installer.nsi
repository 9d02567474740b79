; Per-user installer of Convertitore Quarbo, built by scripts/build-windows.sh:
;   makensis -NOCD -INPUTCHARSET UTF8 -DDIST=<folder with the two .exe files> -DVERSION=<x.y> \
;            -DOUTFILE=<installer.exe> scripts/windows/installer.nsi   (from the top of the source tree)
; The program writes its results next to itself, so it goes into a folder its
; user owns (%LOCALAPPDATA%\Programs) and needs no administrator rights; for
; the same reason everything it registers is the user's own (HKCU).
; The uninstaller removes the program and never the user's Conversioni folder.

; The program runs only on 64-bit Windows, and so does its installer.
Target amd64-unicode
SetCompressor /SOLID lzma

!define APP_NAME "Convertitore Quarbo"
!define APP_EXE "convertitore-quarbo.exe"
!define WORKER_EXE "convertitore-quarbo-worker.exe"
!define PUBLISHER "Fenwarto"
!define UNINSTALLER "Disinstalla Convertitore Quarbo.exe"
!define RESULTS_NAME "Conversioni Quarbo"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\ConvertitoreQuarbo"
; "Apri con" lists the program for the types it reads through this entry.
!define APPLICATION_KEY "Software\Classes\Applications\${APP_EXE}"

Name "${APP_NAME}"
OutFile "${OUTFILE}"
BrandingText "${APP_NAME} ${VERSION}, di ${PUBLISHER}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\${APP_NAME}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"

!include "MUI2.nsh"
!define MUI_ICON "resources\convertitore-quarbo.ico"
!define MUI_UNICON "resources\convertitore-quarbo.ico"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\${APP_EXE}"
!define MUI_FINISHPAGE_RUN_TEXT "Avvia ${APP_NAME}"
!insertmacro MUI_PAGE_FINISH
!define MUI_UNCONFIRMPAGE_TEXT_TOP "${APP_NAME} sarà rimosso dalla cartella seguente. I file convertiti nella \
cartella Conversioni restano dove sono: non vengono eliminati."
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Italian"

; The file types "Apri con" offers the program for: the images and the audio
; it reads. The given macro is inserted once for each.
!macro ForEachType MACRO
    !insertmacro ${MACRO} ".png"
    !insertmacro ${MACRO} ".jpg"
    !insertmacro ${MACRO} ".jpeg"
    !insertmacro ${MACRO} ".webp"
    !insertmacro ${MACRO} ".ico"
    !insertmacro ${MACRO} ".bmp"
    !insertmacro ${MACRO} ".xpm"
    !insertmacro ${MACRO} ".tif"
    !insertmacro ${MACRO} ".tiff"
    !insertmacro ${MACRO} ".tga"
    !insertmacro ${MACRO} ".heic"
    !insertmacro ${MACRO} ".heif"
    !insertmacro ${MACRO} ".avif"
    !insertmacro ${MACRO} ".jxl"
    !insertmacro ${MACRO} ".dng"
    !insertmacro ${MACRO} ".cr2"
    !insertmacro ${MACRO} ".cr3"
    !insertmacro ${MACRO} ".nef"
    !insertmacro ${MACRO} ".arw"
    !insertmacro ${MACRO} ".raf"
    !insertmacro ${MACRO} ".orf"
    !insertmacro ${MACRO} ".rw2"
    !insertmacro ${MACRO} ".mp3"
    !insertmacro ${MACRO} ".wav"
    !insertmacro ${MACRO} ".ogg"
    !insertmacro ${MACRO} ".flac"
    !insertmacro ${MACRO} ".opus"
    !insertmacro ${MACRO} ".m4a"
    !insertmacro ${MACRO} ".mp4"
    !insertmacro ${MACRO} ".aac"
    !insertmacro ${MACRO} ".wma"
    !insertmacro ${MACRO} ".webm"
!macroend

!macro RegisterType EXTENSION
    WriteRegStr HKCU "${APPLICATION_KEY}\SupportedTypes" "${EXTENSION}" ""
    WriteRegStr HKCU "Software\Classes\${EXTENSION}\OpenWithList\${APP_EXE}" "" ""
!macroend

; The type's own key goes only when nothing else is left in it: it may hold
; the user's choices and other programs' entries.
!macro UnregisterType EXTENSION
    DeleteRegKey HKCU "Software\Classes\${EXTENSION}\OpenWithList\${APP_EXE}"
    DeleteRegKey /ifempty HKCU "Software\Classes\${EXTENSION}\OpenWithList"
    DeleteRegKey /ifempty HKCU "Software\Classes\${EXTENSION}"
!macroend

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
    ; "Invia a": the program gets every chosen file on its command line.
    CreateShortcut "$SENDTO\${APP_NAME}.lnk" "$INSTDIR\${APP_EXE}"
    ; The results are inside a hidden folder: the Start menu and Explorer's
    ; Links (the places beside every Explorer window) lead to them.
    CreateDirectory "$INSTDIR\Conversioni"
    CreateShortcut "$SMPROGRAMS\${RESULTS_NAME}.lnk" "$INSTDIR\Conversioni"
    CreateDirectory "$PROFILE\Links"
    CreateShortcut "$PROFILE\Links\${RESULTS_NAME}.lnk" "$INSTDIR\Conversioni"

    WriteRegStr HKCU "${APPLICATION_KEY}" "FriendlyAppName" "${APP_NAME}"
    WriteRegStr HKCU "${APPLICATION_KEY}\DefaultIcon" "" "$INSTDIR\${APP_EXE},0"
    WriteRegStr HKCU "${APPLICATION_KEY}\shell\open\command" "" '"$INSTDIR\${APP_EXE}" "%1"'
    !insertmacro ForEachType RegisterType

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${APP_NAME}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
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
    Delete "$SENDTO\${APP_NAME}.lnk"
    Delete "$SMPROGRAMS\${RESULTS_NAME}.lnk"
    Delete "$PROFILE\Links\${RESULTS_NAME}.lnk"
    !insertmacro ForEachType UnregisterType
    DeleteRegKey HKCU "${APPLICATION_KEY}"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    ; Removed only when empty: the results in Conversioni stay where they are.
    RMDir "$INSTDIR\Conversioni"
    RMDir "$INSTDIR"
    ; The line the uninstaller ends on; without it, it would be NSIS's
    ; "Installazione completata", which it shares with the installer.
    DetailPrint "Disinstallazione completata"
    SetDetailsPrint none
SectionEnd
