import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Window 2.15
import QtTest 1.15
import "../../qml"

// The generic page components: each loads with its defaults, the message
// box's buttons follow its details text, the copy icon copies the part after
// the first colon, the tab bar switches pages, and the titled field's two
// validators.
StationCase {
    id: testCase
    name: "Components"
    when: windowShown

    function make(url, properties) {
        var component = Qt.createComponent(url)
        compare(component.status, Component.Ready, component.errorString())
        var item = createTemporaryObject(component, testCase, properties || {})
        verify(item !== null, url)
        return item
    }

    function test_loadsWithDefaults_data() {
        return [
            { tag: "MessageBox", url: "qrc:/MessageBox.qml", property: "messageTitle", value: "Skyhold CONFIG" },
            { tag: "GenericRoundButton", url: "qrc:/GenericComp/GenericRoundButton.qml", property: "isActive", value: false },
            { tag: "GenericComboBox", url: "qrc:/GenericComp/GenericComboBox.qml", property: "isTextEditable", value: false },
            { tag: "GenericRectangle", url: "qrc:/GenericComp/GenericRectangle.qml", property: "allowValidation", value: true },
            { tag: "GenericTabbar", url: "qrc:/GenericComp/GenericTabbar.qml", property: "selectedIndex", value: 0 },
            { tag: "GCSNotes", url: "qrc:/GenericComp/GCSNotes.qml", property: "modelData", value: [] },
            { tag: "GCSSlider", url: "qrc:/GenericComp/GCSSlider.qml", property: "gcsSliderEnable", value: true },
            { tag: "GCSSwitch", url: "qrc:/GenericComp/GCSSwitch.qml", property: "checked", value: false },
            { tag: "GCSCheckbox", url: "qrc:/GenericComp/GCSCheckbox.qml", property: "checked", value: false },
            { tag: "GenericRadioButton", url: "qrc:/GenericComp/GenericRadioButton.qml", property: "checked", value: false },
            { tag: "GCSSeperator", url: "qrc:/GenericComp/GCSSeperator.qml", property: "implicitHeight", value: 1 },
            { tag: "GCSScrollBar", url: "qrc:/GenericComp/GCSScrollBar.qml", property: "clip", value: true },
            { tag: "GenericBusyIndicator", url: "qrc:/GenericComp/GenericBusyIndicator.qml", property: "running", value: true },
            { tag: "GenericProgressBar", url: "qrc:/GenericComp/GenericProgressBar.qml", property: "minimum", value: 0 },
            { tag: "ProgressBarCustom", url: "qrc:/GenericComp/ProgressBarCustom.qml", property: "visible", value: false },
            { tag: "GenericRPAHeader", url: "qrc:/GenericComp/GenericRPAHeader.qml", property: "textFormat", value: Text.PlainText },
            { tag: "GenericRCChannSelect", url: "qrc:/GenericComp/GenericRCChannSelect.qml", property: "visible", value: false },
            { tag: "GenericGPSComp", url: "qrc:/GenericComp/GenericGPSComp.qml", property: "gpsValue", value: "" },
            { tag: "GenericProtectComp", url: "qrc:/GenericComp/GenericProtectComp.qml", property: "lblVal", value: "" },
            { tag: "GenericRCLabel", url: "qrc:/GenericComp/GenericRCLabel.qml", property: "channelLabel", value: "" },
            { tag: "GenericRCComp", url: "qrc:/GenericComp/GenericRCComp.qml", property: "rcchannelValue", value: "" },
            { tag: "GenericTextMapMarker", url: "qrc:/GenericComp/GenericTextMapMarker.qml", property: "enableDrag", value: false }
        ]
    }

    function test_loadsWithDefaults(data) {
        var item = make(data.url)
        compare(item[data.property], data.value)
    }

    function test_messageBoxSelection_data() {
        return [
            { tag: "yes", details: "Yes", ok: "Yes", okShown: true, cancel: "No", cancelShown: true, wrap: Text.WordWrap },
            { tag: "plain", details: "", ok: "Ok", okShown: true, cancelShown: false, wrap: Text.WordWrap },
            { tag: "checksum", details: "checksum", ok: "Ok", okShown: true, cancelShown: false, wrap: Text.WrapAnywhere },
            { tag: "planuploading", details: "planuploading", ok: "Yes", okShown: true, cancel: "No", cancelShown: true, wrap: Text.WordWrap },
            { tag: "selLoc", details: "selectLocation", ok: "Cancel", okShown: true, cancelShown: false, wrap: Text.WordWrap },
            { tag: "restartApp", details: "restartApplication", ok: "Ok", okShown: true, cancelShown: false, wrap: Text.WordWrap },
            { tag: "unSupportedVehicle", details: "unSupportedVehicle", ok: "Ok", okShown: true, cancelShown: false, wrap: Text.WordWrap },
            { tag: "waitForAssets", details: "waitForAssets", okShown: false, cancelShown: false, wrap: Text.WordWrap },
            { tag: "stop", details: "Stop", ok: "Stop", okShown: true, cancel: "Cancel", cancelShown: true, wrap: Text.WordWrap }
        ]
    }

    function buttons(box) {
        var found = []
        function walk(item) {
            for (var i = 0; i < item.children.length; ++i) {
                var c = item.children[i]
                if (c.hasOwnProperty("flat") && c.hasOwnProperty("highlighted"))
                    found.push(c)
                walk(c)
            }
        }
        walk(box.contentItem)
        return found
    }

    // A box is closed only by its buttons; neither hides it by itself.
    function test_messageBoxSelection(data) {
        var box = make("qrc:/MessageBox.qml", { messageDescription: "Question", messageDetails: data.details })
        box.show()
        tryCompare(box, "opened", true)
        var b = buttons(box)
        compare(b.length, 2)
        var cancel = b[0], ok = b[1]
        compare(ok.visible, data.okShown)
        compare(cancel.visible, data.cancelShown)
        if (data.okShown)
            compare(ok.text, data.ok)
        if (data.cancelShown)
            compare(cancel.text, data.cancel)
        compare(findChild(box.contentItem, "messageDescriptionText").wrapMode, data.wrap)
        compare(box.closePolicy, Popup.NoAutoClose)
        var okSpy = createTemporaryObject(spyComponent, testCase, { target: box, signalName: "okButtonClickSignal" })
        if (data.okShown) {
            mouseClick(ok)
            compare(okSpy.count, 1)
            verify(box.visible)
        }
        box.hide()
        tryCompare(box, "visible", false)
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    function test_copyIcon_data() {
        return [
            { tag: "after the first colon, trimmed", text: "Firmware checksum :\n  12:AB:CD  ", copied: "12:AB:CD" },
            { tag: "no colon: the whole text", text: "  plain text ", copied: "plain text" }
        ]
    }

    function test_copyIcon(data) {
        var box = make("qrc:/MessageBox.qml", { messageDescription: data.text, copyImgVisible: true })
        box.show()
        tryCompare(box, "opened", true)
        var description = findChild(box.contentItem, "messageDescriptionText")
        var copy = description.parent.children[1]
        verify(copy.visible)
        mouseClick(copy)
        compare(bench.clipboardText(), data.copied)
        box.hide()
        tryCompare(box, "visible", false)
    }

    // The test case is no visible item: the bar gets a window of its own.
    Component {
        id: hostWindow
        Window { width: 800; height: 600; visible: true }
    }

    function test_tabSwitching() {
        var host = createTemporaryObject(hostWindow, testCase)
        var component = Qt.createComponent("qrc:/GenericComp/GenericTabbar.qml")
        var bar = createTemporaryObject(component, host.contentItem, {
            width: 600, height: 400,
            modelData: [{ name: "Frame", qmlUri: "qrc:/Base/AirFrame/AirFrameTabbar.qml" },
                        { name: "Hardware", qmlUri: "qrc:/Base/AirFrame/HardwareDetails.qml" }]
        })
        verify(bar !== null)
        waitForRendering(bar)
        var spy = createTemporaryObject(spyComponent, testCase, { target: bar, signalName: "valChanged" })
        bar.initialTabView()
        tryVerify(function() { return bar.stack.currentItem && bar.stack.currentItem.objectName === "AirFrameTabbar" })
        mouseClick(findChild(bar, "tab_1"))
        tryVerify(function() { return bar.stack.currentItem.objectName === "HardwareDetails" })
        compare(bar.selectedIndex, 1)
        compare(bar.stack.depth, 1)
        compare(spy.count, 1)
    }

    // By default a field keeps what is typed ("1e999" stays "1e999"); a
    // field given a filter (a login's text) uses valid1 or valid2.
    function test_rectangleValidators_data() {
        return [
            { tag: "exponent, no filter", allow: true, typed: "1e999", accepted: true },
            { tag: "letters, no filter", allow: false, typed: "abc", accepted: true },
            { tag: "comma, no filter", allow: true, typed: "1,5", accepted: true },
            { tag: "digits filter takes digits", allow: true, filter: true, typed: "1234", accepted: true },
            { tag: "digits filter refuses letters", allow: true, filter: true, typed: "12a", accepted: false },
            { tag: "valid2 when not validated", allow: false, filter: true, typed: "12a", accepted: true }
        ]
    }

    function test_rectangleValidators(data) {
        var properties = { allowValidation: data.allow }
        if (data.filter)
            properties.valid1 = digitsOnly
        var rect = make("qrc:/GenericComp/GenericRectangle.qml", properties)
        compare(rect.field.validator, data.allow ? rect.valid1 : rect.valid2)
        compare(rect.field.inputMethodHints, Qt.ImhDigitsOnly)
        rect.field.forceActiveFocus()
        for (var i = 0; i < data.typed.length; ++i)
            keyClick(data.typed[i])
        compare(rect.text === data.typed, data.accepted)
    }

    RegularExpressionValidator { id: digitsOnly; regularExpression: /[0-9]*/ }

    // A field's check: its range, whole numbers when asked, and a message
    // naming the field (with the range it shows, else its ends).
    function test_rectangleCheck_data() {
        return [
            { tag: "inside", text: "0.5", passed: true },
            { tag: "above", text: "1.5", passed: false },
            { tag: "exponent", text: "1e999", passed: false },
            { tag: "blank", text: "", passed: false },
            // A fraction where only whole numbers go is said as such, never
            // with a range the number lies in.
            { tag: "fraction where whole", text: "0.5", whole: true, passed: false,
              message: "RC Feel is incorrect: it takes a whole number, and 0.5 is not one." },
            { tag: "shown range", text: "2", range: "[Min 0 - Max 1]", passed: false,
              message: "RC Feel is incorrect. Please enter a value within [Min 0 - Max 1]." },
            { tag: "own message", text: "2", own: "RC Feel must lie from 0 to 1.", passed: false,
              message: "RC Feel must lie from 0 to 1." },
            { tag: "no range", text: "abc", unbounded: true, passed: false,
              message: "RC Feel is incorrect. Please enter a number." },
            { tag: "no range, any float", text: "-3e38", unbounded: true, passed: true,
              message: "RC Feel is incorrect. Please enter a number." }
        ]
    }

    function test_rectangleCheck(data) {
        var properties = { titleText: "RC Feel", text: data.text, whole: data.whole === true,
                           rangeText: data.range || "" }
        if (!data.unbounded) {
            properties.minimum = 0
            properties.maximum = 1
        }
        var rect = make("qrc:/GenericComp/GenericRectangle.qml", properties)
        var c = rect.check(data.own)
        compare(c.passed, data.passed)
        compare(c.message, data.message || "RC Feel is incorrect. Please enter a value within 0 - 1.")
        compare(rect.text, data.text)
    }
}
