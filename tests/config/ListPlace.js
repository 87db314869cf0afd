.pragma library

// Where a chooser's list opens, as the walks that open every chooser judge
// it: wholly below or above the chooser (a second click where the chooser
// is lands on the chooser, not on an entry), inside the window and above
// `bounds.bottom` (the foot strip's top, or the window's foot where there
// is none), and a second click where the chooser is closes the list and
// picks nothing. `test` is the TestCase that clicks and waits; `pause`
// keeps two clicks from making a double click.

function rectOf(item) {
    return item.mapToItem(null, 0, 0, item.width, item.height)
}

function place(r) {
    return Math.round(r.x) + "," + Math.round(r.y) + " " + Math.round(r.width) + "x" + Math.round(r.height)
}

function overlaps(a, b) {
    var w = Math.min(a.x + a.width, b.x + b.width) - Math.max(a.x, b.x)
    var h = Math.min(a.y + a.height, b.y + b.height) - Math.max(a.y, b.y)
    return w > 0.5 && h > 0.5
}

// Scrolls the views that hold the item so that the item is in view.
function bringIntoView(item) {
    for (var at = item.parent; at; at = at.parent) {
        if (at.contentY === undefined || at.contentItem === undefined || at.flicking === undefined)
            continue
        var y = item.mapToItem(at.contentItem, 0, 0).y
        var most = Math.max(0, at.contentHeight - at.height)
        at.contentY = Math.max(0, Math.min(most, y - (at.height - item.height) / 2))
    }
}

// Where an operator clicks a chooser: its middle, or, where its text is
// typed, its arrow.
function clickPoint(box) {
    return box.editable ? { x: box.width - box.height * 0.4, y: box.height / 2 }
                        : { x: box.width / 2, y: box.height / 2 }
}

// What is wrong with the open list's place, in words.
function placeFaults(box, bounds, what) {
    var faults = []
    var list = rectOf(box.popup.contentItem.parent)
    var own = rectOf(box)
    var said = what + " (box at " + place(own) + ", list at " + place(list) + ")"
    if (overlaps(list, own))
        faults.push(said + ": the list lies over its chooser")
    if (list.x < -0.5 || list.y < -0.5 || list.x + list.width > bounds.width + 0.5)
        faults.push(said + ": the list runs out of the window")
    if (list.y + list.height > bounds.bottom + 0.5)
        faults.push(said + ": the list runs over the foot at " + Math.round(bounds.bottom))
    if (list.height < Math.min(box.popup.contentItem.contentHeight, box.height) - 0.5)
        faults.push(said + ": the list shows no whole entry")
    return faults
}

// Opens the chooser with a click, judges its list's place, and clicks
// again at the same place: the faults found, in words.
function secondClickFaults(test, box, bounds, what, pause, wait) {
    var point = clickPoint(box)
    var index = box.currentIndex
    var shown = box.displayText
    pause()
    test.mouseClick(box, point.x, point.y)
    test.tryCompare(box.popup, "opened", true, wait, what + " opens")
    var faults = placeFaults(box, bounds, what)
    pause()
    test.mouseClick(box, point.x, point.y)
    test.tryCompare(box.popup, "visible", false, wait, what + " closes")
    if (box.currentIndex !== index || box.displayText !== shown)
        faults.push(what + ": the second click picked '" + box.displayText + "' (was '" + shown + "')")
    return faults
}

// What the operator reads as the chooser's choice: the entry, the text
// shown, and whether the box holds a pick of the operator's.
function choiceOf(box) {
    return { index: box.currentIndex, text: box.displayText, touched: box.touched === true }
}

// What changed between two choices of a chooser, in words ("" for none).
function choiceChange(before, after) {
    if (before.index === after.index && before.text === after.text && before.touched === after.touched)
        return ""
    return "'" + before.text + "' (entry " + before.index + (before.touched ? ", touched" : "") + ") became '"
            + after.text + "' (entry " + after.index + (after.touched ? ", touched" : "") + ")"
}

// Moves the pointer down the open list over each row it shows, without a
// click, and leaves it on a row whose entry is not the one shown (the first
// row when the last is the shown one): what the pointer leaves highlighted.
function passPointerOver(test, box) {
    var list = box.popup.contentItem
    var row = box.height
    var rows = []
    for (var y = row / 2; y < list.height; y += row / 2)
        rows.push(y)
    rows.forEach(function(y) { test.mouseMove(list, list.width / 2, y) })
    var last = rows[rows.length - 1]
    if (list.indexAt(list.width / 2, list.contentY + last) === box.currentIndex)
        test.mouseMove(list, list.width / 2, rows[0])
    return box.highlightedIndex
}

// Opens the chooser with a click and answers its list with `way`: Return
// or Space right away, or after the pointer passed over its entries
// (`pointer`). The faults found, in words: what the key picked.
function keyAfterOpeningFaults(test, box, way, what, pause, wait) {
    var before = choiceOf(box)
    var point = clickPoint(box)
    pause()
    test.mouseClick(box, point.x, point.y)
    test.tryCompare(box.popup, "opened", true, wait, what + " opens")
    if (!box.activeFocus)
        box.forceActiveFocus()
    var said = what + ", " + way.tag
    if (way.pointer) {
        var highlighted = passPointerOver(test, box)
        said += " (the pointer left entry " + highlighted + " highlighted)"
    }
    test.keyClick(way.key)
    var faults = []
    // A list the key left open is closed as Escape does, which picks
    // nothing.
    if (box.popup.visible) {
        box.popup.close()
        test.tryCompare(box.popup, "visible", false, wait, said + ": the list closes")
    }
    var change = choiceChange(before, choiceOf(box))
    if (change !== "")
        faults.push(said + ": " + change)
    return faults
}
