.pragma library
.import LocalStringsLib 1.0 as Strings

// What a parameter's value means to the operator, said the same way on every
// page that shows it: each wording lives here once, as the vehicle firmware
// defines the value.

function text(key) {
    return Strings.LocalStrings.getLocalTextValue(key)
}

// RTL_ALT 0 is no altitude: the vehicle returns at the altitude it has.
function currentAltitudeText() {
    return text("returnCurrentAltitude")
}

// The return altitude as shown ("" for no value: undefined, or a figure
// the vehicle has not sent); `figure` turns the number into its text.
function returnAltitudeText(value, figure) {
    if (value === undefined)
        return ""
    return value === 0 ? currentAltitudeText() : figure(value, " cm")
}

// A sensor's calibration state: one wording per state on the dashboard
// (accelerometer, compass rows, legend) and the Sensors page.
function calibratedText() {
    return text("calibratedLabel")
}

function calibrationRequiredText() {
    return text("calibrationRequire")
}
