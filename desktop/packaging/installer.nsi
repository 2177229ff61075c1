; The per-user installer. It needs no administrator, never touches the settings, and starts the
; program when it is done.
;
;   /PASSIVE   shows the progress and asks nothing
;   /S         shows nothing, and does not start the program
;   /START     starts the program even with /S
;   /D=FOLDER  installs there; it comes last and takes no quotes
;
; The build defines VERSION, IDENTIFIER (the program's, as Windows knows it), PROGRAM (the
; executable) and OUTPUT.

Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma
AllowSkipFiles off
AutoCloseWindow true

!include FileFunc.nsh
!include LogicLib.nsh
!include MUI2.nsh
!include Win\COM.nsh
!include Win\Propkey.nsh

!define NAME "quillvane"
!define EXE "$INSTDIR\${NAME}.exe"
!define SHORTCUT "$SMPROGRAMS\${NAME}.lnk"
!define WINDOWS_KEY "Software\Microsoft\Windows\CurrentVersion"
!define UNINSTALL_KEY "${WINDOWS_KEY}\Uninstall\${NAME}"

; An unattended run waits a minute for the program to end.
!define POLL_MS 200
!define MOST_POLLS 300

!define ERROR_SHARING_VIOLATION 32
!define GENERIC_WRITE 0x40000000
!define OPEN_EXISTING 3
!define MOVEFILE_REPLACE_EXISTING 1

Name "${NAME}"
OutFile "${OUTPUT}"
BrandingText "${NAME} ${VERSION}"
InstallDir "$LOCALAPPDATA\Programs\${NAME}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" InstallLocation

VIProductVersion "${VERSION}.0"
VIAddVersionKey FileDescription "${NAME} installer"
VIAddVersionKey FileVersion "${VERSION}"
VIAddVersionKey LegalCopyright ""
VIAddVersionKey ProductName "${NAME}"
VIAddVersionKey ProductVersion "${VERSION}"

Var Passive
Var Start

!define MUI_ICON icons\icon.ico
!define MUI_UNICON icons\icon.ico

!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipWhenPassive
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE English

!macro ReadFlag option variable
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "${option}" $1
    ${IfNot} ${Errors}
        StrCpy ${variable} 1
    ${EndIf}
!macroend

; Windows refuses to open a running program for writing. The program is never ended by force, since
; it saves its upload queue as it quits.
!macro WaitForProgramToEnd
    ${For} $2 1 ${MOST_POLLS}
        System::Call 'kernel32::CreateFileW(w "${EXE}", i ${GENERIC_WRITE}, i 0, p 0, \
            i ${OPEN_EXISTING}, i 0, p 0) p .r0 ?e'
        Pop $1
        ${If} $0 P<> -1
            System::Call 'kernel32::CloseHandle(p r0)'
            ${Break}
        ${ElseIf} $1 <> ${ERROR_SHARING_VIOLATION}
            ${Break}
        ${ElseIf} $2 = ${MOST_POLLS}
            Abort "${NAME} is still running."
        ${EndIf}
        ${IfThen} $2 = 1 ${|} DetailPrint "Waiting for ${NAME} to quit..." ${|}
        ${If} $Passive != 1
            MessageBox MB_RETRYCANCEL|MB_ICONINFORMATION \
                "${NAME} is running. Quit it from its tray icon, then choose Retry." \
                /SD IDRETRY IDRETRY +2
            Abort "${NAME} is still running."
        ${EndIf}
        Sleep ${POLL_MS}
    ${Next}
!macroend

Function .onInit
    !insertmacro ReadFlag /PASSIVE $Passive
    ${IfNotThen} ${Silent} ${|} StrCpy $Start 1 ${|}
    !insertmacro ReadFlag /START $Start
FunctionEnd

Function SkipWhenPassive
    ${IfThen} $Passive == 1 ${|} Abort ${|}
FunctionEnd

Function StartWhenAsked
    ${If} $Start == 1
        Exec '"${EXE}"'
    ${EndIf}
FunctionEnd

Function .onInstSuccess
    Call StartWhenAsked
FunctionEnd

; The previous version is intact, and it ended only to make way for this one.
Function .onInstFailed
    Call StartWhenAsked
FunctionEnd

; The program runs under its identifier. Windows takes the name and the icon of its notices from the
; shortcut that has the same one, and pins its window by that shortcut.
Function IdentifyShortcut
    !insertmacro ComHlpr_CreateInProcInstance ${CLSID_ShellLink} ${IID_IPersistFile} r0 ""
    ${IfThen} $0 P= 0 ${|} Return ${|}
    ${IPersistFile::Load} $0 '("${SHORTCUT}", ${STGM_READWRITE}) .r2'
    ${IUnknown::QueryInterface} $0 '("${IID_IPropertyStore}", .r1)'
    ${If} $2 = 0
    ${AndIf} $1 P<> 0
        System::Call '*${SYSSTRUCT_PROPERTYKEY}(${PKEY_AppUserModel_ID}) p .r2'
        System::Call 'shlwapi::SHStrDupW(w "${IDENTIFIER}", *p .r4)'
        System::Call '*${SYSSTRUCT_PROPVARIANT}(${VT_LPWSTR}, , p r4) p .r3'
        ${IPropertyStore::SetValue} $1 '(r2, r3)'
        ${IPropertyStore::Commit} $1 ''
        ${IPersistFile::Save} $0 '("${SHORTCUT}", 1)'
        !insertmacro PropVariantClear r3
        System::Free $3
        System::Free $2
    ${EndIf}
    !insertmacro ComHlpr_SafeRelease $1
    ${IUnknown::Release} $0 ''
FunctionEnd

Section "wait"
    !insertmacro WaitForProgramToEnd
SectionEnd

; Written beside the old file and renamed over it, so that a full disk leaves a working program.
Section "program" PROGRAM_SECTION
    SetOutPath "$INSTDIR"
    SetOverwrite try
    ClearErrors
    File "/oname=${EXE}.tmp" "${PROGRAM}"
    ${IfNot} ${Errors}
        System::Call 'kernel32::MoveFileExW(w "${EXE}.tmp", w "${EXE}", \
            i ${MOVEFILE_REPLACE_EXISTING}) i .r0'
        ${IfThen} $0 <> 0 ${|} Return ${|}
    ${EndIf}
    Delete "${EXE}.tmp"
    Abort "Couldn't write ${EXE}."
SectionEnd

Section "registration"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "${SHORTCUT}" "${EXE}"
    Call IdentifyShortcut
    WriteRegStr HKCU "${UNINSTALL_KEY}" DisplayName "${NAME}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" DisplayVersion "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" DisplayIcon "${EXE}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" InstallLocation "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" UninstallString '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" QuietUninstallString '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" NoModify 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" NoRepair 1
    SectionGetSize ${PROGRAM_SECTION} $0
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" EstimatedSize $0
SectionEnd

Section Uninstall
    !insertmacro WaitForProgramToEnd
    DeleteRegValue HKCU "${WINDOWS_KEY}\Run" "${NAME}"
    ; Task Manager's switch for that entry.
    DeleteRegValue HKCU "${WINDOWS_KEY}\Explorer\StartupApproved\Run" "${NAME}"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    Delete "${SHORTCUT}"
    ; So that a new install is a first run, which starts the program at login again. The settings
    ; and the upload queue beside it stay.
    Delete "$APPDATA\${NAME}\desktop.json"
    Delete "$APPDATA\${NAME}\desktop.json.tmp"
    ; The window's cache.
    RMDir /r "$LOCALAPPDATA\${IDENTIFIER}"
    ; By name: the user may have chosen a folder that holds other things too.
    Delete "${EXE}"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
SectionEnd
