import QtQuick 2.15
import QtTest 1.15
import "Waits.js" as Waits

// The TestCase of the station's QML cases: QtTest's, with waits that say,
// when they run out, what they watched and what they saw last. QtTest's
// tryVerify says only the message made at the call (the state of its
// start, or nothing), and tryCompare never names the object it watched;
// a failure on a loaded machine must say where it stopped, as it will not
// come again on the next run.
TestCase {
    id: stationCase

    TestUtil {
        id: callers
    }

    // As QtTest's tryVerify; `message` may be a function, made when the
    // wait ran out (the state seen last), and a failure says the time
    // waited. (A compiled condition's source is not at hand to quote.)
    function tryVerify(expressionFunction, timeout, message) {
        if (!(expressionFunction instanceof Function))
            qtest_fail("tryVerify's first argument must be a function", 1)
        if (timeout && typeof timeout !== "number")
            qtest_fail("tryVerify's timeout must be a number", 1)
        if (!timeout)
            timeout = 5000
        var start = Date.now()
        if (!expressionFunction())
            wait(0)
        var waited = 0
        while (waited < timeout && !expressionFunction()) {
            wait(50)
            waited += 50
        }
        if (expressionFunction())
            return
        var said = message instanceof Function ? message() : message
        var text = (said === undefined || said === "" ? "function returned false" : String(said))
                + "\n   waited " + timeout + " ms (" + (Date.now() - start) + " ms of the clock)"
        qtest_results.fail(text, callers.callerFile(), callers.callerLine())
        throw new Error("QtQuickTest::fail")
    }

    // As QtTest's tryCompare; a failure also names the object watched, in
    // its state then, and the time waited.
    function tryCompare(obj, prop, value, timeout, msg) {
        if (typeof prop !== "string" && typeof prop !== "number")
            qtest_fail("A property name as string or index is required for tryCompare", 1)
        if (arguments.length < 3)
            qtest_fail("A value is required for tryCompare", 1)
        if (timeout !== undefined && typeof timeout !== "number")
            qtest_fail("timeout should be a number", 1)
        if (!timeout)
            timeout = 5000
        var start = Date.now()
        if (!qtest_compareInternal(obj[prop], value))
            wait(0)
        var waited = 0
        while (waited < timeout && !qtest_compareInternal(obj[prop], value)) {
            wait(50)
            waited += 50
        }
        var actual = obj[prop]
        var success = qtest_compareInternal(actual, value)
        var text = success ? "" : (msg === undefined ? "property " + prop : String(msg))
                                  + "\n   of " + Waits.describe(obj) + ", waited " + timeout + " ms ("
                                  + (Date.now() - start) + " ms of the clock)"
        if (!qtest_results.compare(success, text, qtest_results.stringify(actual),
                                   qtest_results.stringify(value), callers.callerFile(), callers.callerLine()))
            throw new Error("QtQuickTest::fail")
    }
}
