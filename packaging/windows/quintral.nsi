; The Windows installer, quintral-setup.exe (make windows; cmake/windows_package.cmake runs
; makensis with /DVERSION=... /DSTAGE=FOLDER /DICON=FILE.ico /DOUTFILE=FILE /DPRODUCT=..., the
; product the issue in its words, "Quintral issue 2"). It installs the
; reader, its issue beside it (where the reader looks first), README.txt and COPYRIGHT.txt, for
; the current user (in %LOCALAPPDATA%\Programs\Quintral, no administrator needed) or for all users
; (in Program Files), with a Start-menu entry and an uninstaller listed in the system's
; "Installed apps".
;   quintral-setup.exe /S                 silently, for the current user
;   quintral-setup.exe /S /AllUsers       silently, for all users (as an administrator)
;   quintral-setup.exe /S /D=C:\Folder    silently, into that folder (always last, unquoted)
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quintral"
!define SETTINGS_KEY "Software\Quintral"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION}"

; Per user or for all users, chosen on a page (or /CurrentUser, /AllUsers); the current user by
; default. The installer asks for an administrator's rights only for all users.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_DEFAULT_CURRENTUSER
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "Quintral"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${SETTINGS_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallDir"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${SETTINGS_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallMode"
!include MultiUser.nsh
!include MUI2.nsh

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\quintral.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Read ${PRODUCT} now"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED

!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${PRODUCT} setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "The Quintral reader team"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "2026 The Quintral reader team"

Function .onInit
  ; MultiUser chooses the folder for the mode; a folder given with /D wins over it.
  StrCpy $0 $INSTDIR
  !insertmacro MULTIUSER_INIT
  StrCmp $0 "" +2
  StrCpy $INSTDIR $0
FunctionEnd

Function un.onInit
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

Section "Quintral"
  SetOutPath "$INSTDIR"
  File "${STAGE}/quintral.exe"
  File "${STAGE}/quintra2.dat"
  File "${STAGE}/README.txt"
  File "${STAGE}/COPYRIGHT.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The Start menu's entry, with the icon the reader carries.
  CreateShortCut "$SMPROGRAMS\Quintral.lnk" "$INSTDIR\quintral.exe" "" "$INSTDIR\quintral.exe" 0 \
    SW_SHOWNORMAL "" "Read ${PRODUCT}"

  ; SHCTX: the current user's keys or the machine's, by the mode.
  WriteRegStr SHCTX "${SETTINGS_KEY}" "InstallDir" "$INSTDIR"
  WriteRegStr SHCTX "${SETTINGS_KEY}" "InstallMode" "$MultiUser.InstallMode"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quintral.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "The Quintral reader team"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  SectionGetSize 0 $1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $1
SectionEnd

; Only what the installer put there is removed; the folder goes only when nothing else is left
; in it (the user's own files stay).
Section "Uninstall"
  Delete "$INSTDIR\quintral.exe"
  Delete "$INSTDIR\quintra2.dat"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\COPYRIGHT.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Quintral.lnk"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  DeleteRegKey SHCTX "${SETTINGS_KEY}"
SectionEnd
