import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Dialogs 1.3 as Dialogs
import QtQuick.Layouts 1.15
import AdvanceSettingLib 1.0
import LinkLifetimeLib 1.0
import LocalStringsLib 1.0
import ParamBindingLib 1.0
import ParamConfirmationLib 1.0
import SensorComponentControllerLib 1.0
import SerialPortLib 1.0
import WriteEffectsLib 1.0
import StyleGlobalConstsLib 1.0
import "../GenericComp"
import "../GenericComp/FieldRules.js" as FieldRules
import "../GenericComp/ParamBindings.js" as ParamBindings
import ".."

// The "Advanced" tab of the parameter setup: every parameter of the vehicle
// with its value, range, options and description (what the connected kind
// documents: AdvanceSetting::documented); search by name; one value
// edited at a time (its field follows the vehicle's value until the operator
// types, and only a typed value is sent, judged as a page's Update judges
// it; asked first when the kind's range or options leave it out,
// refused in words when the parameter's type cannot carry it, and its outcome
// told once the vehicle confirmed the write or did not); parameter-file
// import with the upload's progress and its outcome (each row left unsent
// named with its reason; the success asks to reboot, and its Ok reboots);
// export. The list follows
// the tables: a write the vehicle did not confirm leaves it again. Every text
// that comes from the vehicle or the metadata is shown as plain text.
Rectangle {
    id: page
    objectName: "AdvancedImportExport"
    color: StyleGlobalConsts.getBackgroundStackViewColor()

    // Rows as AdvanceSetting hands them: eight comma-separated fields, the
    // description (seventh) possibly holding commas itself.
    property var rows: []
    // Set when the page is made to open it searched (the window's search
    // leads to a parameter so).
    property string searchText: ""
    // The row being edited.
    property string editName: ""
    property int editPosition: -1
    property string pendingValue: ""
    // The vehicle's value when the editor opened (NaN: none), and the words
    // that it changed under the editor before its Ok (said with the
    // outcome, whatever it is).
    property real openedValue: NaN
    property string movedWords: ""
    // The text the field showed last as the vehicle's value.
    property string heldText: ""
    property bool holding: false
    // The operator typed into the editor since it last showed the
    // vehicle's value, and the text reads otherwise than that value.
    readonly property bool editTyped: editBinding.present && editBinding.touched
                                      && FieldRules.textOf(valueField.text) !== heldText

    readonly property real rowHeight: StyleGlobalConsts.defaultButtonHeight() * 1.1
    readonly property real textSize: StyleGlobalConsts.getSmallLabelPixelSize()
    readonly property string fontFamily: typeof mainWindowWithStackView !== "undefined"
                                         ? mainWindowWithStackView.skyholdDefaultFonts : ""
    readonly property var columnShares: [0.2, 0.12, 0.16, 0.2, 0.32]

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function fields(row) {
        var f = row.split(",")
        return {
            name: f[0],
            index: parseInt(f[1]),
            value: AdvanceSetting.shownValue(f[3]),
            options: f[4],
            range: f[5],
            description: f.slice(6, f.length - 1).join(",")
        }
    }

    function escapeHtml(s) {
        return s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    }

    function refresh() {
        var all = AdvanceSetting.dataList()
        rows = searchText.length > 0 ? AdvanceSetting.loadParameters(searchText) : all
    }

    function search(textValue) {
        searchText = textValue
        rows = AdvanceSetting.loadParameters(textValue)
    }

    function openEditor(row) {
        var f = fields(row)
        editName = f.name
        editPosition = f.index
        editDialog.current = f
        showVehicleValue()
        openedValue = editBinding.value
        movedWords = ""
        editError.text = ""
        editDialog.open()
        valueField.forceActiveFocus()
    }

    // The field shows the vehicle's value (empty for a name it lacks), as
    // every bound field writes it; nothing in it is the operator's then.
    function showVehicleValue() {
        heldText = FieldRules.shown(editBinding.value)
        holding = true
        valueField.text = heldText
        holding = false
        editBinding.shown()
    }

    // What the Update judgement (ParamBindings) takes for a bound control:
    // the editor's one name, the operator's change only when typed, and the
    // number typed.
    QtObject {
        id: editControl
        readonly property string param: page.editName
        readonly property var paramBinding: editBinding
        readonly property bool edited: page.editTyped
        function pendingValue() {
            return FieldRules.number(page.pendingValue)
        }
    }

    // The vehicle's value, followed while the operator has not typed (text
    // put back as it was shown is none): a value another station or the
    // vehicle itself set while the editor is open shows at once. What the
    // operator typed stays until sent or given up; a write not taken shows
    // the vehicle's value again.
    ParamBinding {
        id: editBinding
        name: page.editName
        onChanged: {
            if (!page.editTyped)
                page.showVehicleValue()
        }
        onNotTaken: page.showVehicleValue()
    }

    // Ok with nothing typed closes the editor and sends nothing, in words.
    // Typed text: a number as every page reads it (FieldRules), then what
    // the parameter's type on this vehicle can hold (a fraction for an
    // integer is refused in words, never asked about as out of range), then
    // the kind's documented range or options. A vehicle's value that changed
    // since the editor opened is said with the outcome: what was typed is
    // judged against the vehicle's value at the press.
    function submitValue(textValue) {
        if (!editTyped) {
            editDialog.close()
            showEditOutcome(text("paramNothingTyped"))
            return true
        }
        var v = FieldRules.number(textValue)
        if (isNaN(v)) {
            editError.text = text("paramNotANumber")
            return false
        }
        editDialog.close()
        pendingValue = FieldRules.textOf(textValue)
        var now = editBinding.value
        movedWords = now === openedValue || (isNaN(now) && isNaN(openedValue)) ? ""
                : text("paramValueMoved").arg(editName).arg(FieldRules.shown(openedValue)).arg(FieldRules.shown(now))
        var refusal = AdvanceSetting.writeRefusal(editName, pendingValue)
        if (refusal !== "") {
            showEditOutcome(refusal)
            return true
        }
        if (AdvanceSetting.validateParamValue(editName, pendingValue)) {
            writePending()
        } else {
            // A value out of range that also turns something off (FS_EKF_THRESH
            // 0: the EKF failsafe) is one question naming both: its Yes is the
            // consent to that effect, in the state it was shown in.
            var effect = WriteEffects.effectOf(editName, Number(pendingValue))
            rangeQuestion.effect = effect
            rangeQuestion.askedIn = WriteEffects.questionState()
            // Ends unanswered when another station writes the name meanwhile.
            rangeQuestion.watchedNames = [editName]
            rangeQuestion.messageDescription = "<b>" + escapeHtml(editName) + text("paramOutOfRange")
                    + "</b>" + (effect !== "" ? " " + escapeHtml(text("paramOutOfRangeEffect").arg(effect)) : "")
                    + text("paramContinue")
            rangeQuestion.messageDetails = text("yes")
            rangeQuestion.show()
        }
        return true
    }

    // The write, unless the parameter's type cannot carry the value: sent
    // as a page's Update sends a typed field (nothing when the typed number
    // is the vehicle's value at the press); the vehicle's answer (or its
    // silence) is told when the wait is over.
    function writePending() {
        var refusal = AdvanceSetting.writeRefusal(editName, pendingValue)
        if (refusal !== "") {
            showEditOutcome(refusal)
            return
        }
        ParamBindings.update([editControl], editConfirmation, text("paramsConfirmedOnly").arg(editName),
                             showEditOutcome)
        refresh()
    }

    // The words, after those of a change under the editor when there was one.
    function showEditOutcome(description) {
        if (movedWords !== "") {
            description = movedWords + "\n" + description
            movedWords = ""
        }
        editOutcome.messageDescription = description
        editOutcome.messageDetails = ""
        editOutcome.show()
    }

    // A file chosen in the dialog (a URL) or handed over by a test.
    function importFile(url) {
        AdvanceSetting.uploadParamToDevice(url.toString())
    }

    function exportFile() {
        if (AdvanceSetting.exportParameters())
            showMessage(text("paramSaved") + AdvanceSetting.lastExportPath())
        else
            showMessage(text("paramExportFailed"))
    }

    function showMessage(description) {
        outcome.messageDescription = description
        outcome.messageDetails = ""
        outcome.show()
    }

    // Every row of the file the vehicle echoed, at least one sent, none
    // refused or left out.
    function uploadComplete() {
        return AdvanceSetting.notConfirmedParams().length === 0 && AdvanceSetting.skippedParams().length === 0
                && AdvanceSetting.missingParams().length === 0 && AdvanceSetting.refusedReasons().length === 0
                && AdvanceSetting.heldParams().length === 0 && AdvanceSetting.confirmedParamCount() > 0
    }

    // What the upload ended with: success only when every row sent was
    // confirmed and none was refused or held; otherwise the rows, as plain
    // text: what was sent (and confirmed), what waits for the operator's
    // answer (the question follows this box), what was refused and why.
    function uploadOutcome() {
        var lines = []
        var notConfirmed = AdvanceSetting.notConfirmedParams()
        var unreadable = AdvanceSetting.unreadableRows()
        var refused = AdvanceSetting.refusedReasons()
        var missing = AdvanceSetting.missingParams()
        var held = AdvanceSetting.heldParams()
        var confirmed = AdvanceSetting.confirmedParams()
        // Success words only for rows the vehicle echoed: a file of values
        // it held already sent nothing.
        if (uploadComplete())
            return text("paramUploaded")
        if (notConfirmed.length === 0 && unreadable.length === 0 && missing.length === 0 && refused.length === 0
                && held.length === 0)
            return text("nothingChanged")
        lines.push(text("paramUploadIncomplete"))
        if (confirmed.length > 0) {
            lines.push("", text("paramConfirmedRows"))
            lines = lines.concat(confirmed)
        }
        if (held.length > 0) {
            lines.push("", text("paramHeldRows"))
            lines = lines.concat(held)
        }
        if (notConfirmed.length > 0) {
            lines.push("", text("paramNotConfirmed"))
            lines = lines.concat(notConfirmed)
        }
        if (refused.length > 0) {
            lines.push("", text("paramRefusedRows"))
            lines = lines.concat(refused)
        }
        if (unreadable.length > 0) {
            lines.push("", text("paramSkipped"))
            lines = lines.concat(unreadable)
        }
        // Named, never sent: the vehicle does not have them.
        if (missing.length > 0) {
            lines.push("", text("paramsMissing").arg("").trim())
            lines = lines.concat(missing)
        }
        return lines.join("\n")
    }

    Connections {
        target: AdvanceSetting
        function onParamStatusChanged() {
            var status = AdvanceSetting.paramStatus
            if (status === -1)
                page.showMessage(page.text("paramFileMissing"))
            else if (status === 0)
                page.showMessage(page.text("paramFileEmpty"))
            else if (status === 2) {
                // The success asks to reboot, and its Ok reboots (asked
                // again at the answer whether the vehicle is armed).
                if (page.uploadComplete() && rebootSender.rebootRefusal() === "")
                    uploadReboot.ask()
                else if (page.uploadComplete())
                    page.showMessage(page.text("paramUploadedArmed"))
                else
                    page.showMessage(page.uploadOutcome())
                page.refresh()
            }
        }
    }

    SensorComponentController { id: rebootSender }

    RebootQuestion {
        id: uploadReboot
        sender: rebootSender
        question: page.text("paramUploaded")
        okCancel: true
    }

    ParamConfirmation {
        id: editConfirmation
        onReported: {
            page.refresh()
            // A confirmed write shows in the list; only its failure needs
            // words, or a change of the vehicle's value under the editor.
            if (message !== page.text("paramsConfirmedOnly").arg(page.editName) || page.movedWords !== "")
                page.showEditOutcome(message)
        }
    }

    // The tables changed under the list: a write taken back, any value the
    // vehicle reports while the page is open, or its link closed (the list
    // then shows nothing of it). Many at once (a download, an upload's end)
    // make one refresh.
    Timer {
        id: refreshSoon
        interval: 0
        onTriggered: page.refresh()
    }

    Connections {
        target: MySerialPort
        function onParamWriteUndone(paramId) {
            refreshSoon.restart()
        }
        function onParamUpdated(paramId, paramVal) {
            if (!AdvanceSetting.uploading)
                refreshSoon.restart()
        }
        function onVehicleLinkClosed() {
            refreshSoon.restart()
        }
    }

    Component.onCompleted: {
        searchField.text = searchText
        refresh()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: page.rowHeight * 0.5
        spacing: page.rowHeight * 0.3

        GenericRPAHeader {
            objectName: "pageTitle"
            text: page.text("advanceSett")
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: page.rowHeight * 0.3

            TextField {
                id: searchField
                objectName: "searchField"
                Layout.preferredWidth: page.width * 0.3
                placeholderText: page.text("paramSearch")
                font.pixelSize: page.textSize
                font.family: page.fontFamily
                color: StyleGlobalConsts.getGenericTextColor()
                placeholderTextColor: StyleGlobalConsts.getTextSecondaryColor()
                background: Rectangle {
                    color: StyleGlobalConsts.dialogBackgroundColor()
                    border.color: StyleGlobalConsts.getGenericBorderColor()
                    radius: StyleGlobalConsts.defaultButtonRadius()
                }
                selectByMouse: true
                onTextChanged: page.search(text)
            }
            Item { Layout.fillWidth: true }
            GenericRoundButton {
                objectName: "browseButton"
                textBtn: page.text("paramBrowse")
                enabled: !AdvanceSetting.uploading
                onClicked: fileDialogLoader.active ? fileDialogLoader.item.open()
                                                   : (fileDialogLoader.active = true)
            }
            GenericRoundButton {
                objectName: "exportButton"
                textBtn: page.text("paramExport")
                onClicked: page.exportFile()
            }
        }

        RowLayout {
            objectName: "uploadPanel"
            Layout.fillWidth: true
            visible: AdvanceSetting.uploading
            spacing: page.rowHeight * 0.3
            Text {
                text: page.text("paramUploading") + "  " + AdvanceSetting.progress + "%"
                textFormat: Text.PlainText
                color: StyleGlobalConsts.getGenericTextColor()
                font.pixelSize: page.textSize
                font.family: page.fontFamily
            }
            ProgressBar {
                objectName: "uploadProgress"
                Layout.fillWidth: true
                from: 0
                to: 100
                value: AdvanceSetting.progress
            }
            GenericRoundButton {
                objectName: "cancelUploadButton"
                textBtn: page.text("cancel")
                onClicked: AdvanceSetting.cancelParamProcess()
            }
        }

        // Column titles.
        Row {
            id: header
            Layout.fillWidth: true
            Repeater {
                model: ["paramColId", "paramColValue", "paramColRange", "paramColOption", "paramColDescription"]
                Text {
                    width: list.width * page.columnShares[index]
                    text: page.text(modelData)
                    textFormat: Text.PlainText
                    font.bold: true
                    font.pixelSize: page.textSize
                    font.family: page.fontFamily
                    color: StyleGlobalConsts.getTitleThemeColor()
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: StyleGlobalConsts.dialogBackgroundColor()
            border.color: StyleGlobalConsts.getGenericBorderColor()

            ListView {
                id: list
                objectName: "parameterList"
                anchors.fill: parent
                anchors.margins: 1
                clip: true
                model: page.rows
                ScrollBar.vertical: ScrollBar {}
                delegate: Rectangle {
                    id: rowItem
                    readonly property var f: page.fields(modelData)
                    objectName: "row_" + f.name
                    width: list.width
                    height: Math.max(page.rowHeight, cells.implicitHeight + page.rowHeight * 0.3)
                    color: rowMouse.containsMouse ? StyleGlobalConsts.compsHovrColor()
                                                  : (index % 2 ? StyleGlobalConsts.getBackgroundSecondaryColor()
                                                               : StyleGlobalConsts.dialogBackgroundColor())
                    Row {
                        id: cells
                        anchors.verticalCenter: parent.verticalCenter
                        Repeater {
                            model: [rowItem.f.name, rowItem.f.value, rowItem.f.range, rowItem.f.options,
                                    rowItem.f.description]
                            Text {
                                width: list.width * page.columnShares[index]
                                rightPadding: page.rowHeight * 0.2
                                text: modelData
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                maximumLineCount: 4
                                elide: Text.ElideRight
                                font.pixelSize: page.textSize
                                font.family: page.fontFamily
                                color: StyleGlobalConsts.getGenericTextColor()
                            }
                        }
                    }
                    MouseArea {
                        id: rowMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: page.openEditor(modelData)
                    }
                }
            }

            Text {
                objectName: "noData"
                anchors.centerIn: parent
                visible: page.rows.length === 0
                text: page.text("paramNoData")
                textFormat: Text.PlainText
                font.pixelSize: page.textSize
                font.family: page.fontFamily
                color: StyleGlobalConsts.getGenericTextColor()
            }
        }
    }

    Dialog {
        id: editDialog
        objectName: "changeValueDialog"
        property var current: ({})
        // A value typed for one vehicle is never written to the next: the
        // editor goes with the link it was opened on.
        LinkLifetime.onEnded: close()
        parent: Overlay.overlay
        // Above the place the root window keeps for its outcome line.
        topMargin: typeof mainWindowWithStackView !== "undefined" ? mainWindowWithStackView.dialogTopMargin : -1
        bottomMargin: typeof mainWindowWithStackView !== "undefined" ? mainWindowWithStackView.dialogBottomMargin : -1
        anchors.centerIn: parent
        modal: true
        width: page.width * 0.5
        // The height the window leaves a dialog above its foot strip, less
        // the dialog's own frame and the rows that always show.
        readonly property real room: typeof mainWindowWithStackView !== "undefined"
                                     ? mainWindowWithStackView.dialogRoom
                                     : (Window.window ? Window.window.height : Infinity)
        readonly property real detailsRoom: room - topPadding - bottomPadding - implicitHeaderHeight
                                            - implicitFooterHeight - spacing
                                            - (editNameText.height + valueField.height
                                               + (editError.visible ? editError.height : 0) + editButtons.height
                                               + editColumn.spacing * (editError.visible ? 4 : 3))
        title: page.text("paramChangeValue")
        background: Rectangle {
            color: StyleGlobalConsts.dialogBackgroundColor()
            border.color: StyleGlobalConsts.getGenericBorderColor()
            radius: StyleGlobalConsts.defaultButtonRadius() * 2
        }
        header: Text {
            text: editDialog.title
            textFormat: Text.PlainText
            padding: page.rowHeight * 0.4
            font.bold: true
            font.pixelSize: StyleGlobalConsts.getMessageBoxTextPixelSize()
            font.family: page.fontFamily
            color: StyleGlobalConsts.getTitleThemeColor()
        }
        contentItem: Column {
            id: editColumn
            spacing: page.rowHeight * 0.3
            Text {
                id: editNameText
                objectName: "editName"
                width: parent.width
                text: page.editName
                textFormat: Text.PlainText
                font.bold: true
                font.pixelSize: page.textSize
                font.family: page.fontFamily
                color: StyleGlobalConsts.getGenericTextColor()
            }
            // A parameter's description, range and options can be longer
            // than the window (a channel option lists every function): they
            // scroll in what the dialog leaves them, so the dialog ends
            // above the strip at the window's foot and its value and
            // buttons stay in view.
            GCSScrollBar {
                id: detailsView
                objectName: "editDetailsView"
                width: parent.width
                height: Math.min(editDetails.implicitHeight, Math.max(page.rowHeight, editDialog.detailsRoom))
                contentWidth: availableWidth
                Text {
                    id: editDetails
                    objectName: "editDetails"
                    // Clear of the bar.
                    width: detailsView.availableWidth - StyleGlobalConsts.defaultButtonRadius() * 2
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: [editDialog.current.description || "", editDialog.current.range || "",
                           editDialog.current.options || ""].filter(function (s) { return s.length > 0 }).join("\n")
                    font.pixelSize: page.textSize
                    font.family: page.fontFamily
                    color: StyleGlobalConsts.getGenericTextColor()
                }
            }
            TextField {
                id: valueField
                objectName: "valueField"
                width: parent.width
                placeholderText: page.text("paramNewValue")
                font.pixelSize: page.textSize
                font.family: page.fontFamily
                color: StyleGlobalConsts.getGenericTextColor()
                placeholderTextColor: StyleGlobalConsts.getTextSecondaryColor()
                background: Rectangle {
                    color: StyleGlobalConsts.getBackgroundStackViewColor()
                    border.color: StyleGlobalConsts.getGenericBorderColor()
                    radius: StyleGlobalConsts.defaultButtonRadius()
                }
                selectByMouse: true
                // Text put in by anything but the showing of the vehicle's
                // value is the operator's.
                onTextChanged: {
                    if (!page.holding)
                        editBinding.touch()
                }
                onAccepted: page.submitValue(text)
            }
            Text {
                id: editError
                objectName: "editError"
                width: parent.width
                visible: text.length > 0
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                font.pixelSize: page.textSize
                font.family: page.fontFamily
                color: StyleGlobalConsts.redColor()
            }
            Row {
                id: editButtons
                spacing: page.rowHeight * 0.3
                anchors.right: parent ? parent.right : undefined
                GenericRoundButton {
                    objectName: "editCancel"
                    textBtn: page.text("cancel")
                    onClicked: editDialog.close()
                }
                GenericRoundButton {
                    objectName: "editOk"
                    textBtn: page.text("ok")
                    isActive: true
                    onClicked: page.submitValue(valueField.text)
                }
            }
        }
    }

    MessageBox {
        id: rangeQuestion
        objectName: "rangeQuestion"
        // What the write would turn off or change, named in the question,
        // and the vehicle's state as it was shown.
        property string effect: ""
        property string askedIn: ""
        onOkButtonClickSignal: {
            close()
            if (effect !== "")
                WriteEffects.consent(page.editName, Number(page.pendingValue), askedIn)
            page.writePending()
        }
        onCancelButtonClickSignal: close()
    }

    MessageBox {
        id: editOutcome
        objectName: "editOutcome"
        plainDescription: true
        onOkButtonClickSignal: close()
    }

    MessageBox {
        id: outcome
        objectName: "uploadOutcome"
        plainDescription: true
        onOkButtonClickSignal: close()
    }

    // Made when first needed: the dialog is a large component of its own.
    Loader {
        id: fileDialogLoader
        active: false
        sourceComponent: Dialogs.FileDialog {
            title: page.text("paramSelectFile")
            nameFilters: [page.text("paramFilterParam"), page.text("paramFilterTxt")]
            selectExisting: true
            onAccepted: page.importFile(fileUrl)
        }
        onLoaded: item.open()
    }
}
