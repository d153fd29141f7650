; The Windows installer, made on Linux by Debian's makensis (cmake/TarnixWindowsPackage.cmake):
;   makensis -DVERSION=1.0.0 -DFILE_LISTS=DIR.nsh -DART=DIR -DLICENSE=license.txt -DOUTFILE=setup.exe Tarnix.nsi
; It installs for all users, in components the user picks: the VST3 bundle into
; Common Files\VST3, the CLAP plug-in (when built) into Common Files\CLAP, the
; app into Program Files\Tarnix with a Start-menu entry, and the factory presets
; into ProgramData\VST3 Presets\Kestro\Tarnix, where VST3 hosts look for every
; user's presets. The uninstall entry records each component installed; the
; uninstaller removes exactly those files, then each of their folders that is
; left empty.
; /S installs or uninstalls without asking, every component; /NOVST3, /NOCLAP,
; /NOAPP and /NOPRESETS leave one out (before /D=, which must come last).

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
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

; --- Looks: the pictures come from packaging/windows/MakeInstallerArt.cmake

!define MUI_ICON "${ART}/Tarnix.ico"
!define MUI_UNICON "${ART}/Tarnix.ico"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${ART}/wizard.bmp"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${ART}/wizard.bmp"
!define MUI_HEADERIMAGE
!define MUI_HEADERIMAGE_RIGHT
!define MUI_HEADERIMAGE_BITMAP "${ART}/header.bmp"
!define MUI_HEADERIMAGE_UNBITMAP "${ART}/header.bmp"
!define MUI_ABORTWARNING
!define MUI_UNABORTWARNING

; --- Installer pages

!define MUI_WELCOMEPAGE_TEXT "Tarnix makes a track sound like an old recording: tape hiss, vinyl dust crackle and a saturated midrange.$\r$\n$\r$\nThis installs Tarnix ${VERSION} for every user of this computer: the plug-ins for your host, the app that runs on its own and the factory presets.$\r$\n$\r$\nClose your host before going on, so that it can load the new plug-in.$\r$\n$\r$\n$_CLICK"
!insertmacro MUI_PAGE_WELCOME

; The GPL asks nothing of people who only run the program: no "I agree".
!define MUI_LICENSEPAGE_TEXT_TOP "Tarnix is free software, under the GNU General Public License version 3."
!define MUI_LICENSEPAGE_TEXT_BOTTOM "You need not accept this license to use Tarnix; it sets the terms on which you may copy, change and pass on Tarnix. Click Next to continue."
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"

!define MUI_COMPONENTSPAGE_TEXT_TOP "Choose the formats to install: plug-ins for your host, the app that runs on its own, the presets. Hosts find each plug-in format in its usual folder."
!define MUI_PAGE_CUSTOMFUNCTION_SHOW UpdateNextButton
!insertmacro MUI_PAGE_COMPONENTS

!define MUI_DIRECTORYPAGE_TEXT_TOP "Setup puts the Tarnix app and its uninstaller in this folder. The plug-ins and presets go where hosts look for them, whatever the folder here."
!insertmacro MUI_PAGE_DIRECTORY

!insertmacro MUI_PAGE_INSTFILES

; The finish page's second check box, unticked, puts a shortcut on the desktop;
; it shows only when the app is installed.
!define MUI_FINISHPAGE_TEXT "Tarnix ${VERSION} is installed.$\r$\n$\r$\nOpen your host and let it scan for new plug-ins: Tarnix is listed under Kestro."
!define MUI_FINISHPAGE_SHOWREADME ""
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Put a Tarnix shortcut on the desktop"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!define MUI_FINISHPAGE_SHOWREADME_FUNCTION CreateDesktopShortcut
!define MUI_PAGE_CUSTOMFUNCTION_SHOW ShowFinishPage
!insertmacro MUI_PAGE_FINISH

; --- Uninstaller pages

!define MUI_WELCOMEPAGE_TEXT "This removes Tarnix from this computer: the plug-ins, the app and the factory presets that Setup installed, with their shortcuts.$\r$\n$\r$\nPresets you saved yourself stay where they are.$\r$\n$\r$\nClose your host before going on.$\r$\n$\r$\n$_CLICK"
!insertmacro MUI_UNPAGE_WELCOME
!define MUI_UNCONFIRMPAGE_TEXT_TOP "Tarnix's plug-ins, app and presets are removed from where Setup put them; this folder too, unless it holds files of yours."
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_UNPAGE_FINISH

!insertmacro MUI_LANGUAGE "English"

; --- Components. Each one marks itself in the uninstall entry, which keeps
; the marks of earlier installs, so the uninstaller removes what any of them put there.

Section "-Uninstaller and uninstall entry"
    SetOutPath "$INSTDIR"
    File "/oname=Tarnix.ico" "${ART}/Tarnix.ico"
    WriteUninstaller "$INSTDIR\Uninstall.exe"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Tarnix"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Kestro"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Tarnix.ico"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "VST3 plug-in" SEC_VST3
    !insertmacro TARNIX_INSTALL_VST3
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "InstalledVST3" 1
SectionEnd

!ifdef TARNIX_HAS_CLAP
Section "CLAP plug-in" SEC_CLAP
    !insertmacro TARNIX_INSTALL_CLAP
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "InstalledCLAP" 1
SectionEnd
!endif

Section "Standalone app" SEC_APP
    !insertmacro TARNIX_INSTALL_APP
    SetOutPath "$INSTDIR"
    CreateShortcut "$SMPROGRAMS\Tarnix.lnk" "$INSTDIR\Tarnix.exe" "" "$INSTDIR\Tarnix.ico" 0
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "InstalledApp" 1
SectionEnd

Section "Factory presets" SEC_PRESETS
    !insertmacro TARNIX_INSTALL_PRESETS
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "InstalledPresets" 1
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
    !insertmacro MUI_DESCRIPTION_TEXT ${SEC_VST3} "Tarnix for hosts that load VST3 plug-ins, in Common Files\VST3."
!ifdef TARNIX_HAS_CLAP
    !insertmacro MUI_DESCRIPTION_TEXT ${SEC_CLAP} "Tarnix for hosts that load CLAP plug-ins, in Common Files\CLAP."
!endif
    !insertmacro MUI_DESCRIPTION_TEXT ${SEC_APP} "Tarnix on its own, without a host: it plays your audio interface's input through the effect. With a Start-menu entry."
    !insertmacro MUI_DESCRIPTION_TEXT ${SEC_PRESETS} "The factory presets as VST3 preset files, so that your host's preset browser lists them too. The plug-in's own menu has them either way."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; A command-line option that leaves a component out.
!macro LEAVE_OUT_IF option section
    ClearErrors
    ${GetOptions} $0 "${option}" $1
    ${IfNot} ${Errors}
        !insertmacro UnselectSection ${section}
    ${EndIf}
!macroend

Function .onInit
    SetShellVarContext all
    SetRegView 64
    ${GetParameters} $0
    !insertmacro LEAVE_OUT_IF "/NOVST3" ${SEC_VST3}
!ifdef TARNIX_HAS_CLAP
    !insertmacro LEAVE_OUT_IF "/NOCLAP" ${SEC_CLAP}
!endif
    !insertmacro LEAVE_OUT_IF "/NOAPP" ${SEC_APP}
    !insertmacro LEAVE_OUT_IF "/NOPRESETS" ${SEC_PRESETS}
FunctionEnd

; Next stays greyed while no component is ticked.
Function .onSelChange
    Call UpdateNextButton
FunctionEnd

Function UpdateNextButton
    StrCpy $0 0
    ${If} ${SectionIsSelected} ${SEC_VST3}
    ${OrIf} ${SectionIsSelected} ${SEC_APP}
    ${OrIf} ${SectionIsSelected} ${SEC_PRESETS}
        StrCpy $0 1
    ${EndIf}
!ifdef TARNIX_HAS_CLAP
    ${If} ${SectionIsSelected} ${SEC_CLAP}
        StrCpy $0 1
    ${EndIf}
!endif
    GetDlgItem $1 $HWNDPARENT 1
    EnableWindow $1 $0
FunctionEnd

Function ShowFinishPage
    ${IfNot} ${SectionIsSelected} ${SEC_APP}
        ShowWindow $mui.FinishPage.ShowReadme ${SW_HIDE}
    ${EndIf}
FunctionEnd

Function CreateDesktopShortcut
    SetOutPath "$INSTDIR"
    CreateShortcut "$DESKTOP\Tarnix.lnk" "$INSTDIR\Tarnix.exe" "" "$INSTDIR\Tarnix.ico" 0
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "DesktopShortcut" 1
FunctionEnd

; --- Uninstaller

Function un.onInit
    SetShellVarContext all
    SetRegView 64
FunctionEnd

; Runs the component's uninstall list when its mark is in the uninstall entry.
!macro REMOVE_IF_INSTALLED mark component
    ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "${mark}"
    ${If} $0 = 1
        !insertmacro TARNIX_UNINSTALL_${component}
    ${EndIf}
!macroend

Section "Uninstall"
    !insertmacro REMOVE_IF_INSTALLED "InstalledVST3" VST3
!ifdef TARNIX_HAS_CLAP
    !insertmacro REMOVE_IF_INSTALLED "InstalledCLAP" CLAP
!endif
    ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "InstalledApp"
    ${If} $0 = 1
        Delete "$SMPROGRAMS\Tarnix.lnk"
        !insertmacro TARNIX_UNINSTALL_APP
    ${EndIf}
    ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "DesktopShortcut"
    ${If} $0 = 1
        Delete "$DESKTOP\Tarnix.lnk"
    ${EndIf}
    !insertmacro REMOVE_IF_INSTALLED "InstalledPresets" PRESETS

    Delete "$INSTDIR\Tarnix.ico"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
