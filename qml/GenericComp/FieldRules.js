.pragma library

// The rules of every settings page for a text field that becomes a parameter.
//
// A field holds a number only when its trimmed text is not blank and reads
// as a finite number: QML turns "abc" into NaN and "1e999" into Infinity,
// and neither may reach the vehicle. A page checks every field it will write
// before it writes the first one, so that a bad field leaves the vehicle as
// it was, not half updated: collect the checks with check() and ask
// firstFailure() for the message to show.

// The finite number the text holds, or NaN when it holds none.
function number(text) {
    var t = String(text === undefined || text === null ? "" : text).trim()
    if (t === "")
        return NaN
    var v = Number(t)
    return isFinite(v) ? v : NaN
}

function isBlank(text) {
    return String(text === undefined || text === null ? "" : text).trim() === ""
}

// A finite number from min to max, both included.
function inRange(text, min, max) {
    var v = number(text)
    return !isNaN(v) && v >= min && v <= max
}

// One check for firstFailure(): whether it passed and the message when not.
function check(passed, message) {
    return { passed: passed, message: message }
}

// The message of the first failed check, "" when all passed.
function firstFailure(checks) {
    for (var i = 0; i < checks.length; ++i)
        if (!checks[i].passed)
            return checks[i].message
    return ""
}

// A parameter value as a field shows it: the float's 7 significant digits
// without trailing zeros (14.4, not 14.399999618530273); blank for NaN, the
// value of a parameter the vehicle lacks.
function shown(value) {
    if (value === undefined || value === null || isNaN(value))
        return ""
    return String(Number(Number(value).toPrecision(7)))
}
