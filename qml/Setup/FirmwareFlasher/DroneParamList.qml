import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import DroneParamMonitorLib 1.0
import SerialPortLib 1.0
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import "../../GenericComp"

// The parameter history of the connected drone: for each tracked parameter
// its last recorded change (when, from what, to what). Search by display
// name; clear and refresh show every tracked parameter again. The texts may
// come from the cloud's copy of the tracking file: shown as plain text.
Rectangle {
    id: page
    objectName: "DroneParamList"
    color: StyleGlobalConsts.getBackgroundStackViewColor()

    readonly property real rowHeight: StyleGlobalConsts.defaultButtonHeight() * 1.1
    readonly property real textSize: StyleGlobalConsts.getSmallLabelPixelSize()
    readonly property string fontFamily: typeof mainWindowWithStackView !== "undefined"
                                         ? mainWindowWithStackView.skyholdDefaultFonts : ""
    readonly property var columnShares: [0.34, 0.26, 0.2, 0.2]

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function refresh() {
        searchField.text = ""
        DroneParamMonitor.filterParamByName("")
    }

    Component.onCompleted: refresh()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: page.rowHeight * 0.5
        spacing: page.rowHeight * 0.3

        GenericRPAHeader {
            objectName: "pageTitle"
            text: page.text("paramHistTitle")
        }

        // The history belongs to a drone: without its id the columns stay
        // empty, and the page says why.
        Text {
            objectName: "noDroneIdNote"
            Layout.fillWidth: true
            visible: !MySerialPort.droneIdProperty
            text: page.text("paramHistoryNoDroneId")
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            color: StyleGlobalConsts.getThemeColor()
            font.pixelSize: page.textSize
            font.family: page.fontFamily
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: page.rowHeight * 0.3

            TextField {
                id: searchField
                objectName: "searchField"
                Layout.preferredWidth: page.width * 0.3
                placeholderText: page.text("paramHistSearch")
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
                onTextChanged: DroneParamMonitor.filterParamByName(text)
            }
            GenericRoundButton {
                objectName: "clearButton"
                textBtn: page.text("paramHistClear")
                onClicked: page.refresh()
            }
            Item { Layout.fillWidth: true }
            GenericRoundButton {
                objectName: "refreshButton"
                textBtn: page.text("paramHistRefresh")
                isActive: true
                onClicked: page.refresh()
            }
        }

        // Column titles.
        Row {
            Layout.fillWidth: true
            Repeater {
                model: ["paramHistColParameter", "paramHistColDateTime", "paramHistColPrevious", "paramHistColCurrent"]
                Text {
                    objectName: "column_" + modelData
                    width: list.width * page.columnShares[index]
                    leftPadding: page.rowHeight * 0.2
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
                objectName: "historyList"
                anchors.fill: parent
                anchors.margins: 1
                clip: true
                model: DroneParamMonitor
                ScrollBar.vertical: ScrollBar {}
                delegate: Rectangle {
                    id: rowItem
                    objectName: "row_" + paramID
                    readonly property var cells: [paramName, paramDateTime, paramPreviousVal, paramCurrentVal]
                    width: list.width
                    height: page.rowHeight
                    color: index % 2 ? StyleGlobalConsts.getBackgroundSecondaryColor()
                                     : StyleGlobalConsts.dialogBackgroundColor()
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        Repeater {
                            model: rowItem.cells
                            Text {
                                width: list.width * page.columnShares[index]
                                leftPadding: page.rowHeight * 0.2
                                rightPadding: page.rowHeight * 0.2
                                text: modelData
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.pixelSize: page.textSize
                                font.family: page.fontFamily
                                color: StyleGlobalConsts.getGenericTextColor()
                            }
                        }
                    }
                }
            }

            Text {
                objectName: "noRows"
                anchors.centerIn: parent
                visible: list.count === 0
                text: page.text("paramHistNoRows")
                textFormat: Text.PlainText
                font.pixelSize: page.textSize
                font.family: page.fontFamily
                color: StyleGlobalConsts.getGenericTextColor()
            }
        }
    }
}
