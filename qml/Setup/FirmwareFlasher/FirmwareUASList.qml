import QtQuick 2.15
import QtQuick.Controls 2.15
import FirmwareUploaderLib 1.0
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0

// The drones of the operator's cloud account whose board is Ox++, as the
// firmware catalogue lists them: name, vehicle type and board. Choosing a row
// makes it the drone whose assigned firmware the automatic flash fetches.
// The texts come from the cloud: shown as plain text. An empty list says
// why: no such drone in the account, the list could not be fetched, or the
// cloud refused the sign-in (never the empty account for a refusal).
Column {
    id: uasList
    objectName: "firmwareUASList"

    // The chosen row; -1 while none is chosen.
    property int currentRow: -1
    readonly property bool chosen: currentRow >= 0 && currentRow < rows.count
    property alias rows: rows
    // What an empty list means (a LocalStrings key), from the last answer.
    property string emptyKey: "fwNoDrones"

    spacing: StyleGlobalConsts.defaultButtonRadius()

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function refresh() {
        rows.model = FirmwareUploader.availableUASList
        if (currentRow >= rows.count)
            currentRow = -1
    }

    function choose(row) {
        currentRow = row
        FirmwareUploader.selectedUAS = row
    }

    Component.onCompleted: refresh()

    Connections {
        target: FirmwareUploader
        function onAvailableUASListChanged() {
            uasList.emptyKey = "fwNoDrones"
            uasList.refresh()
        }
        function onFirmwareDownloadStatus(msg) {
            if (msg === "CloudSignInRefused")
                uasList.emptyKey = "cloudSignInRefused"
            else if (msg === "FailedToFetchFirmwareInfo" && rows.count === 0)
                uasList.emptyKey = "faildInfo"
        }
    }

    Text {
        textFormat: Text.PlainText
        text: uasList.text("fwCloudDrones")
        color: StyleGlobalConsts.getTextPrimaryColor()
        font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
    }

    Row {
        id: header
        width: parent.width
        Repeater {
            model: ["fwUasName", "fwVehicleType", "fwBoardLabel"]
            Text {
                width: header.width / 3
                textFormat: Text.PlainText
                text: uasList.text(modelData)
                color: StyleGlobalConsts.getTextPrimaryColor()
                font.bold: true
                font.pixelSize: StyleGlobalConsts.getTinyLabelPixelSize()
            }
        }
    }

    ListView {
        id: rows
        objectName: "uasRows"
        width: parent.width
        height: StyleGlobalConsts.defaultButtonHeight() * 2.4
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        delegate: Rectangle {
            objectName: "uasRow" + index
            width: rows.width
            height: StyleGlobalConsts.defaultButtonHeight() * 0.8
            color: index === uasList.currentRow ? StyleGlobalConsts.compsHovrColor()
                                                : StyleGlobalConsts.getBackgroundSecondaryColor()
            border.color: StyleGlobalConsts.getGenericBorderColor()

            Row {
                anchors.fill: parent
                anchors.leftMargin: StyleGlobalConsts.defaultButtonRadius()
                Repeater {
                    model: [modelData.drone_name, modelData.vehicle_type, modelData.board_name]
                    Text {
                        width: rows.width / 3
                        anchors.verticalCenter: parent.verticalCenter
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                        text: modelData
                        color: StyleGlobalConsts.getTextPrimaryColor()
                        font.pixelSize: StyleGlobalConsts.getTinyLabelPixelSize()
                    }
                }
            }

            MouseArea {
                anchors.fill: parent
                onClicked: uasList.choose(index)
            }
        }

        Text {
            objectName: "noDronesText"
            anchors.centerIn: parent
            visible: rows.count === 0
            textFormat: Text.PlainText
            width: parent.width - 2 * StyleGlobalConsts.defaultButtonRadius()
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: uasList.text(uasList.emptyKey).trim()
            color: StyleGlobalConsts.getTextPrimaryColor()
            font.pixelSize: StyleGlobalConsts.getTinyLabelPixelSize()
        }
    }
}
