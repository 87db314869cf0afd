import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Window 2.15
import QtQml.Models 2.15
import StyleGlobalConstsLib 1.0
import LocalStringsLib 1.0
import ParamBindingLib 1.0
import LinkLifetimeLib 1.0

// A chooser with its title above it and an optional range note below. The
// entries are texts (or, with ismodelData, objects shown by textRole).
// textUpdate() tells that the operator chose an entry or accepted an
// edited text; currentComboboxText always holds the text shown.
//
// showCode() shows a vehicle's value: its entry, or, for a value no entry
// stands for, no entry and the value said in the box (unlistedText), or no
// entry at all for a parameter the vehicle lacks. Only an entry is ever
// written: a page writes a box while currentIndex >= 0, so a value the box
// cannot show is never replaced by looking at it. The operator's pick ends
// the unlisted text.
ComboBox {
    id: control

    property bool isHighlightedEnable: true
    property bool isTextEditable: false
    property bool ismodelData: false
    property bool isWeatherData: false
    property bool popupAbove: false
    property bool indicatorVisibleT: true
    property bool indicatorVisibleF: false
    property string currentComboboxText: isTextEditable ? editText : displayText
    property string currnetComboboxColr: StyleGlobalConsts.getTextPrimaryColor()
    // Shown in place of the entry while it is not empty (a prompt).
    property string setText: ""
    property string rangeText: ""
    property string unlistedText: ""
    property string titleText: ""
    property string titleTextColor: StyleGlobalConsts.getTextSecondaryColor()
    property string borderColor: StyleGlobalConsts.getGenericBorderColor()
    property string backrecColor: StyleGlobalConsts.getBackgroundSecondaryColor()
    // An entry that cannot be chosen (-1: none).
    property int disableComboboxIndex: -1
    property real titleTopMargin: StyleGlobalConsts.defaultButtonRadius()
    property real comboboxHeight: StyleGlobalConsts.defaultButtonHeight()
    property real comboboxWidth: StyleGlobalConsts.defaultButtonWidth() * 1.6
    property real comboboxTopMargin: 0
    property real indicatorHeight: comboboxHeight * 0.25
    property real indicatorWidth: comboboxHeight * 0.4

    readonly property string fontFamily: typeof mainWindowWithStackView !== "undefined"
                                         ? mainWindowWithStackView.skyholdDefaultFonts : ""

    signal textUpdate()

    // The choice shown is never cut. The box asks for the width of its
    // widest text (its entries and the text shown, a vehicle's value in
    // words such as "Vehicle: 6 (Auto DO_LAND_START or RTL)" included), so a
    // layout that leaves a box its own width shows every choice whole and
    // keeps its size as the choice changes. A layout that gives it less (a
    // width the page sets) gets the shown text cut at its end with an
    // ellipsis, and the whole text in a tip while the pointer rests on the
    // box: the operator can always read what is chosen, or what the vehicle
    // holds.
    readonly property real textRoom: {
        var widest = metrics.advanceWidth(displayText)
        for (var i = 0; i < count; ++i)
            widest = Math.max(widest, metrics.advanceWidth(textAt(i)))
        return Math.ceil(widest) + comboboxHeight * 0.6 + indicatorWidth + leftPadding + rightPadding + 2
    }
    FontMetrics {
        id: metrics
        font: control.font
    }
    // The text the box stands for, whole, and whether its own width cuts it.
    readonly property string wholeText: editable ? editText : displayText
    readonly property real shownRoom: contentItem ? contentItem.width - contentItem.leftPadding
                                                    - contentItem.rightPadding : 0
    readonly property bool textCut: shownRoom > 0 && wholeMetrics.advanceWidth > shownRoom
    TextMetrics {
        id: wholeMetrics
        font: control.font
        text: control.wholeText
        elide: Qt.ElideRight
        elideWidth: Math.max(0, control.shownRoom)
    }

    hoverEnabled: true
    implicitWidth: Math.max(comboboxWidth, textRoom)
    implicitHeight: comboboxHeight
    editable: isTextEditable
    font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
    font.family: fontFamily
    displayText: setText !== "" ? setText : currentIndex < 0 && unlistedText !== "" ? unlistedText : currentText

    // value: the parameter's value, NaN when the vehicle lacks it; codes:
    // the value of each entry (by default its position); meaning: what the
    // value means on the vehicle, said for a value without entry (by
    // default the number).
    function showCode(value, codes, meaning) {
        showing = true
        showCodeNow(value, codes, meaning)
        showing = false
    }
    // showCode() is setting the entry: any other change of it (the
    // operator's pick, a page choosing for the operator) touches the box.
    // The list's own resets (a new model) are followed by showing the
    // vehicle's value again, which ends the touch.
    property bool showing: false
    function showCodeNow(value, codes, meaning) {
        unlistedText = ""
        if (value === undefined || value === null || isNaN(value)) {
            currentIndex = -1
            return
        }
        var at = codes !== undefined && codes !== null ? codes.indexOf(value)
                                                       : (value === Math.floor(value) && value >= 0 && value < count ? value : -1)
        currentIndex = at
        if (at < 0)
            unlistedText = LocalStrings.getLocalTextValue("vehicleChoice")
                           .arg(meaning !== undefined && meaning !== "" ? meaning : String(value))
    }

    // Bound to a parameter (param: its name): the box follows the vehicle's
    // value by itself with showCode(value, paramCodes, paramMeaning(value)
    // or, without paramMeaning, the meaning the parameter documentation
    // gives)
    // and is disabled for a name the vehicle lacks. edited: the operator
    // chose an entry whose code is not the vehicle's value; a box showing
    // no entry is never edited, so an unlisted value is never rewritten.
    property string param: ""
    property var paramCodes: paramDocumented ? documentedChoices.map(function(c) { return c.value }) : null
    property var paramMeaning: null
    // A box whose values mean different things on each kind of vehicle
    // offers the vehicle kind's own documented choices, in its words
    // (ParamBinding.choices), and no model of its own: none while the
    // vehicle lacks the name or its kind documents none. paramWithheld
    // (label -> bool) keeps a documented choice from the list (one that
    // ends the flight); the box still says it when the vehicle holds it.
    property bool paramDocumented: false
    property var paramWithheld: null
    readonly property var documentedChoices: !paramDocumented ? [] : bound.choices.filter(function(c) {
        return !paramWithheld || !paramWithheld(c.label)
    })
    model: paramDocumented ? documentedChoices.map(function(c) { return c.label }) : undefined
    property var followed: undefined
    readonly property alias paramBinding: bound
    // The operator's change: an entry picked (activated, choose()) since the
    // box last showed the vehicle's value, whose code is not the vehicle's.
    readonly property bool edited: param !== "" && bound.present && bound.touched && currentIndex >= 0
                                   && codeAt(currentIndex) !== bound.value
    // A page's pick for the operator (a reset the operator asked for): the
    // entry, touched as a pick in the list is.
    function choose(index) {
        currentIndex = index
        if (param !== "")
            bound.touch()
    }
    // The operator picked an entry (activated, choose(), any change but
    // the showing of the vehicle's) since the box last showed the vehicle's
    // choice: ParamBinding.touched, for a bound box and for a box whose
    // page reads the vehicle's choice itself (showVehicleIndex).
    readonly property bool touched: bound.touched
    // A page that reads the vehicle's choice itself (a function's radio
    // channel, no single parameter) shows it here: the entry at `index`
    // (-1: none). Nothing of what the box shows is the operator's then.
    function showVehicleIndex(index) {
        showing = true
        currentIndex = index
        showing = false
        bound.shown()
    }
    function codeAt(index) {
        return paramCodes !== null && paramCodes !== undefined ? paramCodes[index] : index
    }
    function pendingValue() {
        return codeAt(currentIndex)
    }
    function followVehicle(force) {
        if (param === "")
            return
        var v = bound.value
        // Untouched, the box shows the vehicle's value at every word of the
        // binding; the operator's pick stays until the vehicle says another.
        if (!force && bound.touched && followed !== undefined && (v === followed || (isNaN(v) && isNaN(followed))))
            return
        followed = v
        // The page's own words for a value, else the vehicle documentation's.
        var meaning = isNaN(v) ? undefined : paramMeaning ? paramMeaning(v) : bound.meaningOf(v)
        showCode(v, paramCodes, meaning)
        bound.shown()
    }
    enabled: param === "" || bound.present
    // A bound box of a name the vehicle lacks looks closed.
    opacity: param !== "" && !bound.present ? 0.5 : 1
    ParamBinding {
        id: bound
        name: control.param
        onChanged: {
            // Another value of the vehicle's: what the open list was read
            // against is gone.
            if (!(bound.value === control.followed || (isNaN(bound.value) && isNaN(control.followed))))
                control.dropList()
            control.followVehicle(false)
        }
        onNotTaken: control.followVehicle(true)
    }
    onParamChanged: followVehicle(true)
    onCountChanged: {
        dropList()
        followVehicle(true)
    }
    // A new list (another kind's choices) picks its first entry: the
    // vehicle's value again.
    onModelChanged: {
        dropList()
        followVehicle(true)
    }
    onSetTextChanged: dropList()
    onParamCodesChanged: followVehicle(true)
    Component.onCompleted: followVehicle(true)

    // Every box chooses only in its opened list: a click on an entry, or
    // Enter there on the entry the arrow keys led to, signalled by
    // chosenInList (and textUpdate, activated). On the closed box the arrow
    // keys, Home, End, the page keys and typed letters would each pick the
    // next entry (a write or a command each, for a box that acts at once);
    // they do nothing there, and the wheel never picks. A box whose text is
    // typed keeps its keys: typing is its way to choose.
    property bool choosesInOpenListOnly: !isTextEditable
    signal chosenInList(int index)
    Keys.onPressed: {
        if (popup.visible) {
            listKeyPressed(event)
            return
        }
        if (!choosesInOpenListOnly)
            return
        var steps = [Qt.Key_Up, Qt.Key_Down, Qt.Key_Left, Qt.Key_Right, Qt.Key_Home, Qt.Key_End,
                     Qt.Key_PageUp, Qt.Key_PageDown]
        // Space, Return, Tab and Escape keep their work (open, move focus).
        var typed = event.text.length > 0 && event.text.charCodeAt(0) > 32
        if (steps.indexOf(event.key) >= 0 || typed)
            event.accepted = true
    }
    // The release of a key the open list took (Enter, Space) is the list's
    // too: Qt's own handling of it would pick the highlight, or open the
    // list again that Space has just closed.
    property int listKey: -1
    Keys.onReleased: {
        if (event.key !== listKey)
            return
        event.accepted = true
        if (!event.isAutoRepeat)
            listKey = -1
    }

    // A pick is the operator's act on one entry: a click on it, or arrow
    // keys that moved the highlight onto it and then Enter (or Space). The
    // highlight the list opens on (the shown entry, or none) and one the
    // pointer left by passing over an entry are no pick: Enter or Space on
    // them closes the list with nothing picked, and no highlight is ever
    // read as the first entry. An entry equal to the one shown (the
    // vehicle's value, for a box that acts at once) picks nothing either.
    // While the list is open, any change of what it chooses from (the
    // shown value, the entries, the vehicle, where the box or the window
    // is, the window's size) closes it with nothing picked: the list was
    // placed for, and read by the operator as, what no longer is.
    property bool highlightByKeys: false
    property bool steppingHighlight: false
    property bool picking: false
    onHighlightedIndexChanged: {
        if (!steppingHighlight)
            highlightByKeys = false
    }
    function listKeyPressed(event) {
        switch (event.key) {
        case Qt.Key_Up:
        case Qt.Key_Down:
            stepHighlight(event.key === Qt.Key_Up ? -1 : 1, false)
            event.accepted = true
            return
        case Qt.Key_Home:
        case Qt.Key_End:
            stepHighlight(event.key === Qt.Key_Home ? -1 : 1, true)
            event.accepted = true
            return
        case Qt.Key_Space:
            // A typed text takes its spaces.
            if (editable)
                return
        // fall through
        case Qt.Key_Return:
        case Qt.Key_Enter:
            event.accepted = true
            listKey = event.key
            if (event.isAutoRepeat)
                return
            if (highlightByKeys && highlightedIndex >= 0)
                pickEntry(highlightedIndex)
            else
                dropList()
            return
        }
    }
    // Moves the highlight one entry (or to the end) in the direction,
    // past the entry that cannot be chosen; none past the ends.
    function stepHighlight(direction, toEnd) {
        var at = toEnd ? (direction < 0 ? 0 : count - 1) : highlightedIndex + direction
        if (!toEnd && highlightedIndex < 0 && direction < 0)
            at = 0
        while (at >= 0 && at < count && at === disableComboboxIndex)
            at += toEnd ? -direction : direction
        if (at < 0 || at >= count)
            return
        steppingHighlight = true
        for (var guard = 0; highlightedIndex !== at && guard <= count; ++guard) {
            if (highlightedIndex < at)
                incrementCurrentIndex()
            else
                decrementCurrentIndex()
        }
        steppingHighlight = false
        highlightByKeys = highlightedIndex === at
    }
    // The operator's pick of the entry at `index` in the open list.
    function pickEntry(index) {
        if (!popup.visible || index < 0 || index >= count || index === disableComboboxIndex) {
            dropList()
            return
        }
        var same = index === currentIndex
        picking = true
        popup.close()
        if (!same) {
            currentIndex = index
            activated(index)
            chosenInList(index)
        }
        picking = false
    }
    // Closes the open list with nothing picked.
    function dropList() {
        if (!picking && popup.visible)
            popup.close()
    }

    // What a box shows is the vehicle's choice unless the box says it
    // belongs to no vehicle (the connection's own settings, the station's
    // lists, a selector of what to edit): such a choice ends with the link
    // it was shown on, whichever way it ends, another vehicle on the same
    // link included, and the next link starts from nothing until its
    // vehicle reports. A page that sets a choice after the end (from the
    // forgotten tables) shows nothing either: nothing of one vehicle stands
    // over another's pages, and no Update can send it.
    property bool ofVehicle: true
    property bool vehicleGone: false
    function forgetVehicleChoice() {
        unlistedText = ""
        followed = undefined
        showing = true
        if (currentIndex >= 0)
            currentIndex = -1
        showing = false
        bound.shown()
    }
    LinkLifetime.onEnded: {
        if (!ofVehicle)
            return
        dropList()
        vehicleGone = true
        forgetVehicleChoice()
    }
    LinkLifetime.onBegan: {
        if (!ofVehicle)
            return
        dropList()
        vehicleGone = false
        forgetVehicleChoice()
        // A bound box shows the new vehicle's value as soon as it is known.
        followVehicle(true)
    }
    onCurrentIndexChanged: {
        if (!showing)
            bound.touch()
        // A typed box's field hands Enter to Qt, which sets the entry
        // before it says so (onActivated judges it).
        if (!(editable && currentIndex === highlightedIndex))
            dropList()
        if (ofVehicle && vehicleGone && currentIndex >= 0) {
            showing = true
            currentIndex = -1
            showing = false
            bound.shown()
        }
    }
    onUnlistedTextChanged: {
        dropList()
        if (ofVehicle && vehicleGone && unlistedText !== "")
            unlistedText = ""
    }

    onActivated: {
        // Qt's own acceptance of the open list (Enter in a typed box's
        // field) is judged as the keys are: no pick unless they moved the
        // highlight. A page's own handler may still hear it; the box keeps
        // the entry it showed.
        if (popup.visible && !picking) {
            var keyed = highlightByKeys && index >= 0
            var shown = listShownIndex
            picking = true
            popup.close()
            if (!keyed || index === shown) {
                if (currentIndex !== shown)
                    currentIndex = shown
                picking = false
                return
            }
            picking = false
            unlistedText = ""
            bound.touch()
            textUpdate()
            chosenInList(index)
            return
        }
        unlistedText = ""
        bound.touch()
        textUpdate()
    }
    onAccepted: textUpdate()

    Text {
        objectName: "comboTitle"
        visible: control.titleText !== ""
        anchors.bottom: parent.top
        anchors.bottomMargin: control.titleTopMargin
        anchors.left: parent.left
        text: control.titleText
        textFormat: Text.PlainText
        color: control.titleTextColor
        font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
        font.family: control.fontFamily
    }

    Text {
        objectName: "comboRange"
        visible: control.rangeText !== ""
        anchors.top: parent.bottom
        anchors.topMargin: control.titleTopMargin
        anchors.left: parent.left
        text: control.rangeText
        textFormat: Text.PlainText
        color: StyleGlobalConsts.getTextSecondaryColor()
        font.pixelSize: StyleGlobalConsts.getMinMaxLabelPixelSize()
        font.family: control.fontFamily
    }

    delegate: ItemDelegate {
        id: entry
        width: control.popup.availableWidth
        leftPadding: control.comboboxHeight * 0.3
        rightPadding: control.comboboxHeight * 0.3
        height: control.comboboxHeight
        enabled: index !== control.disableComboboxIndex
        highlighted: control.isHighlightedEnable && control.highlightedIndex === index
        contentItem: Text {
            text: control.ismodelData && control.textRole !== "" ? model[control.textRole] : modelData
            textFormat: Text.PlainText
            color: StyleGlobalConsts.getTextPrimaryColor()
            opacity: entry.enabled ? 1.0 : 0.4
            font: control.font
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        background: Rectangle {
            color: entry.highlighted ? StyleGlobalConsts.compsHovrColor() : control.backrecColor
        }
        // The entry's click is taken here, so that the box's one pick
        // (pickEntry) judges it; the pointer passing over still moves the
        // highlight, which is no pick.
        MouseArea {
            objectName: "comboEntryClick"
            anchors.fill: parent
            enabled: entry.enabled
            onClicked: control.pickEntry(index)
        }
    }

    // A chevron of two strokes in the theme colour.
    indicator: Item {
        id: arrow
        visible: control.indicatorVisibleT && !control.indicatorVisibleF
        x: control.width - width - control.comboboxHeight * 0.3
        y: (control.height - height) / 2
        width: control.indicatorWidth
        height: control.indicatorHeight
        Repeater {
            model: [45, -45]
            Rectangle {
                width: arrow.width * 0.62
                height: Math.max(2, arrow.height * 0.28)
                radius: height / 2
                x: modelData > 0 ? 0 : arrow.width - width
                y: arrow.height / 2 - height / 2
                rotation: modelData
                antialiasing: true
                color: StyleGlobalConsts.getThemeColor()
            }
        }
    }

    contentItem: TextField {
        leftPadding: control.comboboxHeight * 0.3
        rightPadding: control.indicatorWidth + control.comboboxHeight * 0.3
        // An edited text scrolls in the field; a chosen one too long for the
        // box ends in an ellipsis (the whole text in the tip).
        text: control.editable ? control.editText : control.textCut ? wholeMetrics.elidedText : control.displayText
        // Not editable: the field lets the clicks through to the chooser.
        enabled: control.editable
        autoScroll: control.editable
        readOnly: control.down
        font: control.font
        color: control.currnetComboboxColr
        selectByMouse: control.editable
        verticalAlignment: Text.AlignVCenter
        inputMethodHints: control.inputMethodHints
        validator: control.validator
        background: Item {}
    }

    ToolTip {
        id: wholeTip
        objectName: "comboWholeText"
        visible: control.textCut && control.hovered && !control.popup.visible
        delay: Qt.styleHints.mousePressAndHoldInterval
        text: control.wholeText
        contentItem: Text {
            text: wholeTip.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: StyleGlobalConsts.getTextPrimaryColor()
            font: control.font
        }
        background: Rectangle {
            color: control.backrecColor
            border.color: control.borderColor
            radius: StyleGlobalConsts.defaultButtonRadius()
        }
    }

    background: Rectangle {
        implicitWidth: control.comboboxWidth
        implicitHeight: control.comboboxHeight
        radius: StyleGlobalConsts.defaultButtonRadius()
        color: control.backrecColor
        border.color: control.activeFocus ? StyleGlobalConsts.getThemeColor() : control.borderColor
        border.width: 1
    }

    // Where the list opens. It lies wholly below the box or wholly above
    // it, never over it: a second click where the box is (as one closes a
    // list) lands on the box, which closes the list and picks nothing; a
    // list pushed back into the window over its own box would put an entry
    // (LAND, FLIP) under that click. It stays inside the window and above
    // the strip the root window keeps at its foot, on the side with room
    // for all of it (below first, above first for popupAbove), else on the
    // side with more room, where it scrolls. It opens at its first entry,
    // so a place in the list always names the same entry. The place is
    // judged each time the list opens, from where the box is then.
    property real listY: height
    property real listHeight: 0
    // The window's band a list may use: its top and bottom edges.
    function listBand() {
        // The scene's root item is as high as the window.
        var root = control
        while (root.parent)
            root = root.parent
        var windowHeight = root.height
        var top = 0
        var bottom = windowHeight
        if (typeof mainWindowWithStackView !== "undefined" && mainWindowWithStackView.dialogBottomMargin !== undefined) {
            top = Math.max(top, mainWindowWithStackView.dialogTopMargin)
            bottom = Math.min(bottom, windowHeight - mainWindowWithStackView.dialogBottomMargin)
        }
        return { top: top, bottom: bottom, windowHeight: windowHeight }
    }
    function placeList() {
        var band = listBand()
        var at = control.mapToItem(null, 0, 0)
        var below = Math.max(0, band.bottom - (at.y + control.height))
        var above = Math.max(0, at.y - band.top)
        // Every entry is as high as the box (the delegate above).
        var whole = count * comboboxHeight + popup.topPadding + popup.bottomPadding
        var first = popupAbove ? above : below
        var second = popupAbove ? below : above
        var useFirst = whole <= first || (whole > second && first >= second)
        var room = useFirst ? first : second
        var onTop = popupAbove === useFirst
        listHeight = whole <= room ? whole : Math.floor(room)
        listY = onTop ? -listHeight : control.height
        // The band is the popup's own: Qt's placement finds the list inside
        // it and neither flips nor pushes it.
        popup.topMargin = band.top
        popup.bottomMargin = band.windowHeight - band.bottom
    }
    Connections {
        target: control.popup
        function onAboutToShow() {
            control.placeList()
            control.watchListPlace()
        }
        function onOpened() {
            if (control.popup.contentItem && control.popup.contentItem.positionViewAtBeginning)
                control.popup.contentItem.positionViewAtBeginning()
            control.highlightByKeys = false
        }
        function onClosed() {
            control.highlightByKeys = false
            control.watchedItems = []
        }
    }

    // The open list belongs to the place it was judged for: the box where
    // it was in the window, the window as large as it was. A scroll of the
    // page, a layout that moves the box, a window that moves or changes
    // size close it (Qt would carry the list along, or push it over the
    // box to keep it in a smaller window). Every item that holds the box,
    // the box and the window are watched while the list is open.
    property int listShownIndex: -1
    property var listPlace: null
    property var watchedItems: []
    function placeNow() {
        var r = control.mapToItem(null, 0, 0, control.width, control.height)
        var w = control.Window.window
        return [r.x, r.y, r.width, r.height, w ? w.x : 0, w ? w.y : 0, w ? w.width : 0, w ? w.height : 0]
    }
    function watchListPlace() {
        listShownIndex = currentIndex
        highlightByKeys = false
        listPlace = placeNow()
        var items = []
        for (var at = control; at; at = at.parent)
            items.push(at)
        if (control.Window.window)
            items.push(control.Window.window)
        watchedItems = items
    }
    function checkListPlace() {
        if (!popup.visible || listPlace === null)
            return
        var now = placeNow()
        for (var i = 0; i < now.length; ++i) {
            if (Math.abs(now[i] - listPlace[i]) > 0.5) {
                dropList()
                return
            }
        }
    }
    Instantiator {
        model: control.watchedItems
        delegate: Connections {
            target: modelData
            ignoreUnknownSignals: true
            function onXChanged() { control.checkListPlace() }
            function onYChanged() { control.checkListPlace() }
            function onWidthChanged() { control.checkListPlace() }
            function onHeightChanged() { control.checkListPlace() }
        }
    }
    popup.y: listY
    popup.height: listHeight
    popup.width: Math.max(width, textRoom)
    popup.background: Rectangle {
        color: control.backrecColor
        border.color: control.borderColor
        radius: StyleGlobalConsts.defaultButtonRadius()
    }
}
