.pragma library

// The one way every settings page reads a text field that becomes a number.
//
// The text is taken whole and never corrected: only one finite decimal
// number (a sign, digits with at most one point, an optional exponent)
// counts, with blanks around it allowed. Anything else ("abc", "nan",
// "Infinity", "1,5", "0x10", "--1", blank) holds no number, and neither does
// a number beyond the 32-bit float a parameter travels as ("1e999" would
// reach the vehicle as infinity). Fields carry no character filter: a filter
// that drops the "e" of "1e999" turns it into 1999, which is then sent.
//
// A page checks every field it will write before it writes the first one,
// so that a bad field leaves the vehicle as it was, not half updated: collect
// the checks with check() or within() and ask firstFailure() for the message
// to show.

// The largest finite 32-bit float.
var floatMax = 3.4028234663852886e38

var decimalPattern = /^[+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)?$/

function textOf(text) {
    return String(text === undefined || text === null ? "" : text).trim()
}

// The number the text holds, or NaN when it holds none.
function number(text) {
    var t = textOf(text)
    if (!decimalPattern.test(t))
        return NaN
    var v = Number(t)
    return isFinite(v) && Math.abs(v) <= floatMax ? v : NaN
}

function isBlank(text) {
    return textOf(text) === ""
}

// A number from min to max, both included.
function inRange(text, min, max) {
    var v = number(text)
    return !isNaN(v) && v >= min && v <= max
}

// A whole number from min to max (counts, codes, addresses).
function wholeInRange(text, min, max) {
    var v = number(text)
    return inRange(text, min, max) && v === Math.floor(v)
}

// A range as a message states it.
function rangeText(min, max) {
    return min + " - " + max
}

// One check for firstFailure(): whether it passed and the message when not.
function check(passed, message) {
    return { passed: passed, message: message }
}

// The check of one field: its text holds a number from min to max (a whole
// one for a whole field). The message names the field: a template's %1 is
// the field's title, %2 its range (the range the field shows, else
// min - max), when it has one; a message of its own (one that already names
// the field) stands as it is.
//
// A whole field given a fraction that lies in its range is refused with
// wholeTemplate when one is given (%1 the title, %2 the text as typed): a
// message naming the range would name one the number is in.
//
// judge(text), when given, decides whether a number lies in the range in
// place of min and max (a parameter's documented range is judged by the one
// judgement the full editor uses); min and max then only state it.
function within(text, min, max, template, title, shownRange, whole, wholeTemplate, judge) {
    var inside = judge !== undefined && judge !== null ? !isNaN(number(text)) && judge(textOf(text))
                                                       : inRange(text, min, max)
    var passed = inside && (!whole || number(text) === Math.floor(number(text)))
    if (!passed && whole && wholeTemplate !== undefined && wholeTemplate !== "" && inside)
        return check(false, wholeTemplate.arg(title).arg(textOf(text)))
    if (template.indexOf("%1") < 0)
        return check(passed, template)
    var message = template.arg(title)
    if (template.indexOf("%2") >= 0)
        message = message.arg(shownRange !== undefined && shownRange !== "" ? shownRange : rangeText(min, max))
    return check(passed, message)
}

// The message of the first failed check, "" when all passed.
function firstFailure(checks) {
    for (var i = 0; i < checks.length; ++i)
        if (!checks[i].passed)
            return checks[i].message
    return ""
}

// A parameter value as a field (and every word about it) shows it, as the
// vehicle's parameter carries it: a whole number with every digit (an
// integer of 2147483600 keeps its last digits), a fraction as the shortest
// decimal that is the same 32-bit float (14.4, not 14.399999618530273);
// blank for NaN, the value of a parameter the vehicle lacks.
function shown(value) {
    if (value === undefined || value === null || isNaN(value))
        return ""
    var v = Number(value)
    if (!isFinite(v) || (v === Math.floor(v) && Math.abs(v) < 1e15))
        return String(v)
    var carried = Math.fround(v)
    if (!isFinite(carried))
        return String(v)
    for (var digits = 1; digits < 9; ++digits) {
        var text = Number(carried.toPrecision(digits))
        if (Math.fround(text) === carried)
            return String(text)
    }
    return String(Number(carried.toPrecision(9)))
}
