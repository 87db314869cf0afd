pragma Singleton
import QtQuick 2.15
import LocalStringsLib 1.0

// What the battery failsafe actions (BATT_FS_LOW_ACT, BATT_FS_CRT_ACT) mean
// on the vehicle, by value, in the autopilot's own list: 0 none, 1 land,
// 2 return, 3 smart return or return, 4 smart return or land, 5 terminate,
// 6 the mission's landing sequence or return, 7 brake or land. Every page
// that names one (the dashboard, the protection page) reads it here, so a
// value has one meaning in the whole station.
QtObject {
    // Text keys by value.
    readonly property var batteryActionKeys: ["disable", "autoLand", "autoReturn", "smartRTL", "smartRetLand",
        "failsafeTerminate", "failsafeLandStart", "failsafeBrakeLand"]
    // The protection page offers the first five; the others (terminate,
    // which disarms in the air, among them) it shows but never offers.
    readonly property int offeredBatteryActions: 5

    // The meaning of a value; "" for one the list does not know.
    function batteryActionText(value) {
        return value === Math.floor(value) && value >= 0 && value < batteryActionKeys.length
                ? LocalStrings.getLocalTextValue(batteryActionKeys[value]) : ""
    }
}
