.pragma library

// Waits of the QML cases that say, when they run out, where they stopped.
// The report is a function, called only then: a message built before the
// wait shows the state of its start, which says nothing of where it stopped
// (tryVerify's and tryCompare's messages are made at the call). A bench's
// report (bench.linkReport()) names the station's and the vehicle's state;
// a control's names what its enabled state waits for.
//
//     Waits.until(testCase, function() { return bench.downloads() > 0 }, 30000,
//                 "parameter download", function() { return bench.linkReport() })

// Polls `condition` until it holds or `ms` ran out; then fails the case with
// `what`, the time waited and `report()`, at the line that called it.
function until(testCase, condition, ms, what, report) {
    waitOrFail(testCase, condition, ms, what, report, 2)
}

// Waits until `item` is enabled, as an operator waits before pressing it;
// `report` says what its enabled state waits for.
function untilEnabled(testCase, item, ms, report) {
    testCase.verify(item, "a control to wait for")
    // Said even when it comes: why the control was not ready when the case
    // came to press it.
    if (!item.enabled)
        console.warn((item.objectName !== "" ? item.objectName : String(item)) + " not enabled yet"
                     + (report ? ": " + report() : ""))
    waitOrFail(testCase, function() { return item.enabled }, ms,
               (item.objectName !== "" ? item.objectName : String(item)) + " enabled", function() {
                   return "enabled " + item.enabled + ", visible " + item.visible + (report ? "; " + report() : "")
               }, 2)
}

// `frame`: how many calls up the failure is said (1: the caller of this).
// The bound counts the waits asked for, as tryVerify counts them: a loaded
// machine that holds the program up lengthens the wait, never shortens it.
function waitOrFail(testCase, condition, ms, what, report, frame) {
    var start = Date.now()
    if (!condition())
        testCase.wait(0)
    var waited = 0
    while (waited < ms && !condition()) {
        testCase.wait(50)
        waited += 50
    }
    if (condition())
        return
    var message = what + " not within " + ms + " ms (" + (Date.now() - start) + " ms of the clock)"
            + (report ? ": " + report() : "")
    // The line of the case, where the framework lets us name it.
    if (typeof testCase.qtest_fail === "function")
        testCase.qtest_fail(message, frame)
    testCase.fail(message)
}

// Lookups that say where they stopped. A name not found is said with what
// the search met: the parent (its kind and state: shown, open, a loader's
// source and status), its direct children, and the named objects below it,
// as far as an operator's page is deep. A pop-up's, a loader's and a
// dialog's content are searched as findChild searches them.

// At most this many names in a report: a window holds thousands, and the
// ones near the parent say most.
var kMostNames = 60
// ... and at most this many objects looked at for them: a report comes
// within a moment whatever the window holds.
var kMostVisited = 4000

// An object in a few words: its objectName and kind, and the state a wait
// or lookup may hinge on.
function describe(o) {
    if (o === null || o === undefined)
        return String(o)
    var kind = String(o).replace(/\(0x[0-9a-fA-F]+.*\)$/, "").replace(/_QML(TYPE)?_\d+/g, "")
    var said = (o.objectName ? "'" + o.objectName + "' " : "") + kind
    var state = []
    if (o.visible !== undefined)
        state.push(o.visible ? "visible" : "hidden")
    if (o.opened !== undefined)
        state.push(o.opened ? "opened" : "not opened")
    if (o.status !== undefined && o.sourceComponent !== undefined)
        state.push("status " + ["Null", "Ready", "Loading", "Error"][o.status] + ", source '" + o.source + "'")
    if (o.enabled !== undefined && !o.enabled)
        state.push("disabled")
    return state.length > 0 ? said + " (" + state.join(", ") + ")" : said
}

// What a lookup goes through below `o`: its visual children, and the
// content of a pop-up, a loader or a dialog.
function below(o) {
    var next = []
    function add(list) {
        if (!list)
            return
        for (var i = 0; i < list.length; ++i)
            if (list[i] && next.indexOf(list[i]) < 0)
                next.push(list[i])
    }
    try {
        add(o.children)
        if (o.contentItem && o.contentItem !== o)
            add([o.contentItem])
        if (o.item && o.sourceComponent !== undefined)
            add([o.item])
        add(o.resources)
    } catch (e) {
        // An object being destroyed: nothing below it.
    }
    return next
}

// The named objects below `parent`, nearest first, each with its kind.
function namedBelow(parent) {
    var names = []
    var more = 0
    var seen = [parent]
    var level = below(parent)
    for (var depth = 0; depth < 40 && level.length > 0 && seen.length < kMostVisited; ++depth) {
        var next = []
        for (var i = 0; i < level.length && seen.length < kMostVisited; ++i) {
            var o = level[i]
            if (seen.indexOf(o) >= 0)
                continue
            seen.push(o)
            if (o.objectName) {
                if (names.length < kMostNames)
                    names.push(o.objectName)
                else
                    ++more
            }
            next = next.concat(below(o))
        }
        level = next
    }
    return names.join(", ") + (more > 0 ? " and " + more + " more" : "")
}

// Where a lookup of `name` under `parent` stopped, in words.
function lookupReport(parent, name) {
    if (parent === null || parent === undefined)
        return "no '" + name + "': the parent searched is " + String(parent)
    var direct = below(parent).map(describe)
    return "no '" + name + "' under " + describe(parent)
            + "; its children: [" + direct.join("; ") + "]"
            + "; named below it: [" + namedBelow(parent) + "]"
}

// findChild that fails, when nothing of that name is there, with where it
// looked and what it found. `frame`: how many calls up the failure is said
// (1, the default: the caller of this).
function child(testCase, parent, name, frame) {
    var found = parent ? testCase.findChild(parent, name) : null
    if (found)
        return found
    failAt(testCase, lookupReport(parent, name), frame === undefined ? 1 : frame)
}

// The first of `parents` (a list; null ones are skipped) that holds `name`,
// or a failure that says what each held.
function childOfAny(testCase, parents, name, frame) {
    var reports = []
    for (var i = 0; i < parents.length; ++i) {
        var found = parents[i] ? testCase.findChild(parents[i], name) : null
        if (found)
            return found
        reports.push(lookupReport(parents[i], name))
    }
    failAt(testCase, reports.join("\n"), frame === undefined ? 1 : frame)
}

// Fails the case with `message` at the line `frame` calls above the
// function that called this.
function failAt(testCase, message, frame) {
    if (typeof testCase.qtest_fail === "function")
        testCase.qtest_fail(message, frame + 1)
    testCase.fail(message)
}
