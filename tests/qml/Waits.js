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
