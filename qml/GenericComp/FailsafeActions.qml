pragma Singleton
import QtQuick 2.15
import ParamBindingLib 1.0

// What a failsafe's action (BATT_FS_LOW_ACT, BATT_FS_CRT_ACT, FS_GCS_ENABLE,
// FENCE_ACTION...) means on the vehicle connected now: each kind numbers
// its actions its own way (2 is a copter's return, a rover's hold, a
// plane's landing), so the meaning is the kind's documentation's
// (ParamBinding), never a list of the station's. Every page that names one
// (the dashboard, the protection page, the fence) reads it there, so a
// value has one meaning in the whole station.
QtObject {
    // Actions that end the flight on the spot (the motors stopped, the
    // parachute out): a page says them when the vehicle holds one, but never
    // offers them in a list where a slip of the pointer picks them.
    function endsFlight(label) {
        return /terminat|parachute/i.test(label)
    }

    // The kind's words for the parameter's value; "" for a value it does
    // not document (or a name the vehicle lacks): say its number then.
    function actionText(name, value) {
        if (value === undefined || isNaN(value))
            return ""
        lookup.name = name
        return lookup.labelOf(value)
    }

    property ParamBinding lookup: ParamBinding { }
}
