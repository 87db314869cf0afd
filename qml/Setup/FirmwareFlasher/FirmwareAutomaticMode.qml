// The automatic mode's tab of the firmware page.
FirmwareModeCard {
    objectName: "firmwareAutomaticMode"
    mode: 0
    helpKey: "fwAutomaticHelp"
}
