; The Windows installer, made on Linux by Debian's makensis (cmake/TarnixWindowsPackage.cmake):
;   makensis -DVERSION=1.0.0 -DSTAGE=DIR -DFILE_LISTS=DIR.nsh -DOUTFILE=setup.exe Tarnix.nsi
; It installs for all users: the VST3 bundle into Common Files\VST3 (the CLAP,
; when built, into Common Files\CLAP), the app into Program Files\Tarnix with a
; Start-menu entry, and the factory presets into ProgramData\VST3 Presets\Kestro\Tarnix,
; where VST3 hosts look for every user's presets. The uninstaller removes
; exactly those files, then each of their folders that is left empty.
; /S installs or uninstalls without asking.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "${FILE_LISTS}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarnix"

Name "Tarnix ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Tarnix"
BrandingText "Kestro Tarnix ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Tarnix"
VIAddVersionKey "CompanyName" "Kestro"
VIAddVersionKey "FileDescription" "Tarnix ${VERSION} installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Kestro"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
    SetShellVarContext all
    SetRegView 64
FunctionEnd

Function un.onInit
    SetShellVarContext all
    SetRegView 64
FunctionEnd

Section "Tarnix"
    !insertmacro TARNIX_INSTALL_FILES

    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    CreateShortcut "$SMPROGRAMS\Tarnix.lnk" "$INSTDIR\Tarnix.exe"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Tarnix"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Kestro"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Tarnix.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    Delete "$SMPROGRAMS\Tarnix.lnk"
    Delete "$INSTDIR\Uninstall.exe"
    !insertmacro TARNIX_UNINSTALL_FILES
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
