// The manual mode's tab of the firmware page.
FirmwareModeCard {
    objectName: "firmwareManualMode"
    mode: 1
    helpKey: "fwManualHelp"
}
