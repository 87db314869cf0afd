// Ways of reaching and driving the connection dialog shared by the page and
// end-to-end suites. `tc` is the TestCase, `window` the root window.
.pragma library
.import "../qml/Waits.js" as Waits

// Items made by a repeater are reached through the visual tree of the
// dialog they are in.
function child(tc, window, name) {
    var popups = ["mainWindowSerialPort", "serialPortAdvancedSettings"].map(function(p) {
        var popup = tc.findChild(window, p)
        return popup ? popup.contentItem : null
    })
    return Waits.childOfAny(tc, [window].concat(popups), name, 2)
}

// Two clicks within the double-click time would be one double click.
function pause(tc) {
    tc.wait(Qt.styleHints.mouseDoubleClickInterval + 20)
}

// Types into a titled field as the operator does: click, clear, keys.
function typeInto(tc, rect, text) {
    pause(tc)
    tc.mouseClick(rect.field)
    tc.tryVerify(function() { return rect.field.activeFocus })
    rect.field.selectAll()
    tc.keyClick(Qt.Key_Delete)
    for (var i = 0; i < text.length; ++i)
        tc.keyClick(text[i])
}

// Opens the chooser's list with the mouse and clicks the entry.
function pick(tc, chooser, index) {
    choose(tc, chooser, index)
    tc.compare(chooser.currentIndex, index)
}

// The same click, for a chooser that keeps showing what its vehicle
// reports rather than the entry clicked.
function choose(tc, chooser, index) {
    pause(tc)
    tc.mouseClick(chooser, chooser.width - chooser.height * 0.4, chooser.height / 2)
    tc.tryCompare(chooser.popup, "opened", true)
    var list = chooser.popup.contentItem
    tc.tryVerify(function() { return list.itemAtIndex(index) !== null })
    // A list longer than its room scrolls inside it: the operator scrolls
    // the entry into view before clicking it (4: ListView.Contain).
    list.positionViewAtIndex(index, 4)
    tc.tryVerify(function() {
        var item = list.itemAtIndex(index)
        return item !== null && item.y >= list.contentY && item.y + item.height <= list.contentY + list.height + 0.5
    })
    pause(tc)
    tc.mouseClick(list.itemAtIndex(index))
    tc.tryCompare(chooser.popup, "visible", false)
}

// The dialog through the bar's Connect, as the operator opens it.
function openPage(tc, window) {
    pause(tc)
    tc.mouseClick(tc.findChild(window.navBar, "navAction_Connect"))
    var page = tc.findChild(window, "mainWindowSerialPort")
    tc.tryCompare(page, "opened", true)
    return page
}
