import QtQuick 2.15
import QtQuick.Controls 2.15
import QtCharts 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import FlightLogsAnalysisLib 1.0
import "GenericComp"

// The status page of the flight opened in the flight list: attitude,
// altitude and distance-per-battery charts over the flight's telemetry rows,
// and the rows themselves in a table. The flight list reads the flight
// before it pushes this page; the page takes the bounds, then fills the
// charts a batch of points per tick so that it stays responsive on long
// flights. Texts come from LocalStrings, colours and sizes from the theme and
// its flight-log colour set; file values are shown as plain text.
Rectangle {
    id: page
    objectName: "FlightStatusLogs"
    color: StyleGlobalConsts.getBackgroundStackViewColor()

    property real rollmin_y: 0
    property real rollmax_y: 0
    property real altmin_y: 0
    property real altmax_y: 0
    property real distmin_y: 0
    property real distmax_y: 0
    property real batterymin_y: 0
    property real batterymax_y: 0
    property int count: 0
    property int altIndex: 0
    // Points appended to every series per tick of the filling timer.
    readonly property int pointsPerTick: 600

    // Whole row numbers on the index axes, however short the flight.
    readonly property int indexTicks: Math.max(2, Math.min(count, 6))
    readonly property int indexMax: (indexTicks - 1) * Math.max(1, Math.ceil((count - 1) / (indexTicks - 1)))
    readonly property real gap: StyleGlobalConsts.defaultButtonRadius() * 2
    readonly property real chartHeight: StyleGlobalConsts.getRectHeight() * 0.55

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    // An axis needs room between its ends even when every sample is equal.
    function upper(low, high) {
        return high > low ? high : low + 1
    }

    function load() {
        count = FlightLogsAnalysis.getCount()
        rollmax_y = FlightLogsAnalysis.getRollMaxY()
        rollmin_y = FlightLogsAnalysis.getRollMinY()
        altmax_y = FlightLogsAnalysis.getAltMaxY()
        altmin_y = FlightLogsAnalysis.getAltMinY()
        distmin_y = 0
        distmax_y = FlightLogsAnalysis.getDistMaxY()
        batterymax_y = FlightLogsAnalysis.getBatteryMaxY()
        batterymin_y = FlightLogsAnalysis.getBatteryMinY()
        logsListView.model = FlightLogsAnalysis.logsList
        FlightLogsAnalysis.emitAltSignal()
    }

    function fillBatch() {
        var end = Math.min(count, altIndex + pointsPerTick)
        FlightLogsAnalysis.appendChartPoints(rollLineSeries, "roll", altIndex, end)
        FlightLogsAnalysis.appendChartPoints(pitchLineSeries, "pitch", altIndex, end)
        FlightLogsAnalysis.appendChartPoints(yawLineSeries, "yaw", altIndex, end)
        FlightLogsAnalysis.appendChartPoints(altlineSeries, "alt", altIndex, end)
        FlightLogsAnalysis.appendChartPoints(batteryLineSeries, "battery", altIndex, end)
        altIndex = end
        if (altIndex >= count)
            altChartUpdater.stop()
    }

    StackView.onActivated: load()

    Connections {
        target: FlightLogsAnalysis
        function onAltDataUpdate() {
            altChartUpdater.stop()
            rollLineSeries.clear()
            pitchLineSeries.clear()
            yawLineSeries.clear()
            altlineSeries.clear()
            batteryLineSeries.clear()
            page.altIndex = 0
            altChartUpdater.start()
        }
    }

    Timer {
        id: altChartUpdater
        objectName: "altChartUpdater"
        interval: 10
        repeat: true
        running: true
        onTriggered: page.fillBatch()
    }

    GenericRPAHeader {
        id: title
        objectName: "pageTitle"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: page.gap * 2
        text: page.text("flightStatusLogs")
    }

    GCSScrollBar {
        id: scrollFrame
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: title.bottom
        anchors.bottom: parent.bottom
        anchors.margins: page.gap * 2
        ScrollBar.vertical.policy: ScrollBar.AlwaysOn

        Flickable {
            id: flick
            objectName: "statusFlickable"
            contentWidth: width
            contentHeight: content.height
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: content
                width: flick.width - page.gap * 2
                spacing: page.gap * 2

                ChartCard {
                    width: content.width
                    height: page.chartHeight
                    ChartView {
                        id: rollChartView
                        objectName: "rollChartView"
                        anchors.fill: parent
                        antialiasing: true
                        title: page.text("attitude")
                        titleColor: StyleGlobalConsts.getFlightLogsHeaderTextColor()
                        backgroundColor: StyleGlobalConsts.getFlightLogsBackgroundColor()
                        legend.font.pointSize: 11
                        legend.labelColor: StyleGlobalConsts.getFlightLogsHeaderTextColor()

                        ValueAxis {
                            id: rollAxisX
                            min: 0
                            max: page.indexMax
                            tickCount: page.indexTicks
                            gridVisible: false
                            labelFormat: "%d"
                        }
                        ValueAxis {
                            id: rollAxisY
                            min: page.rollmin_y
                            max: page.upper(page.rollmin_y, page.rollmax_y)
                            gridVisible: false
                        }
                        LineSeries {
                            id: rollLineSeries
                            objectName: "rollLineSeries"
                            name: page.text("roll")
                            axisX: rollAxisX
                            axisY: rollAxisY
                        }
                        LineSeries {
                            id: pitchLineSeries
                            objectName: "pitchLineSeries"
                            name: page.text("pitch")
                            axisX: rollAxisX
                            axisY: rollAxisY
                        }
                        LineSeries {
                            id: yawLineSeries
                            objectName: "yawLineSeries"
                            name: page.text("yaw")
                            axisX: rollAxisX
                            axisY: rollAxisY
                        }
                    }
                }

                ChartCard {
                    width: content.width
                    height: page.chartHeight
                    ChartView {
                        id: altChartView
                        objectName: "altChartView"
                        anchors.fill: parent
                        antialiasing: true
                        title: page.text("alt")
                        titleColor: StyleGlobalConsts.getFlightLogsHeaderTextColor()
                        backgroundColor: StyleGlobalConsts.getFlightLogsBackgroundColor()
                        legend.font.pointSize: 11
                        legend.labelColor: StyleGlobalConsts.getFlightLogsHeaderTextColor()

                        ValueAxis {
                            id: altAxisX
                            min: 0
                            max: page.indexMax
                            tickCount: page.indexTicks
                            gridVisible: false
                            labelFormat: "%d"
                        }
                        ValueAxis {
                            id: altAxisY
                            min: page.altmin_y
                            max: page.upper(page.altmin_y, page.altmax_y)
                            gridVisible: false
                        }
                        LineSeries {
                            id: altlineSeries
                            objectName: "altlineSeries"
                            name: page.text("alt")
                            axisX: altAxisX
                            axisY: altAxisY
                        }
                    }
                }

                ChartCard {
                    width: content.width
                    height: page.chartHeight
                    ChartView {
                        id: batteryChartView
                        objectName: "batteryChartView"
                        anchors.fill: parent
                        antialiasing: true
                        title: page.text("distancePerBattery")
                        titleColor: StyleGlobalConsts.getFlightLogsHeaderTextColor()
                        backgroundColor: StyleGlobalConsts.getFlightLogsBackgroundColor()
                        legend.font.pointSize: 11
                        legend.labelColor: StyleGlobalConsts.getFlightLogsHeaderTextColor()

                        ValueAxis {
                            id: distanceAxis
                            min: page.distmin_y
                            max: page.upper(page.distmin_y, page.distmax_y)
                            gridVisible: false
                        }
                        ValueAxis {
                            id: batteryAxis
                            min: page.batterymin_y
                            max: page.upper(page.batterymin_y, page.batterymax_y)
                            gridVisible: false
                        }
                        LineSeries {
                            id: batteryLineSeries
                            objectName: "batteryLineSeries"
                            name: page.text("batteryv")
                            axisX: distanceAxis
                            axisY: batteryAxis
                        }
                    }
                }

                // The telemetry rows: "fields 0 to 11,time" each.
                ChartCard {
                    id: tableCard
                    width: content.width
                    height: page.chartHeight
                    Column {
                        anchors.fill: parent
                        anchors.margins: page.gap

                        Row {
                            id: tableHead
                            objectName: "tableHead"
                            width: parent.width
                            Repeater {
                                model: ["time", "rollPitchYaw", "alt", "speed", "lat", "long", "batteryv"]
                                Rectangle {
                                    width: tableHead.width / 7
                                    height: headText.implicitHeight + page.gap
                                    color: StyleGlobalConsts.getThemeColor()
                                    Text {
                                        id: headText
                                        anchors.centerIn: parent
                                        text: page.text(modelData)
                                        color: StyleGlobalConsts.getFlightLogsReportHeaderTextColor()
                                        font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
                                        font.bold: true
                                        textFormat: Text.PlainText
                                    }
                                }
                            }
                        }

                        ListView {
                            id: logsListView
                            objectName: "logsListView"
                            width: parent.width
                            height: parent.height - tableHead.height
                            clip: true
                            ScrollBar.vertical: ScrollBar {}
                            delegate: Row {
                                objectName: "logsRow"
                                // Seven columns out of a row's thirteen fields.
                                // A field may come quoted, as spreadsheets write
                                // CSV: the table shows the value, not the quotes.
                                readonly property var parts: modelData.split(",").map(function(f) {
                                    return f.replace(/"/g, "")
                                })
                                readonly property var cells: [
                                    parts[12],
                                    parts[7] + "/" + parts[6] + "/" + parts[10],
                                    parts[0],
                                    parts[9],
                                    parts[2],
                                    parts[3],
                                    parts[1]
                                ]
                                width: logsListView.width
                                Repeater {
                                    model: cells
                                    Text {
                                        width: logsListView.width / 7
                                        padding: page.gap / 2
                                        horizontalAlignment: Text.AlignHCenter
                                        text: modelData
                                        color: StyleGlobalConsts.getFlightLogsHeaderTextColor()
                                        font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    // A card in the flight-log colours with its shadow below and to the right.
    component ChartCard: Item {
        Rectangle {
            x: StyleGlobalConsts.getFlightDropshadowHorizontalOffset()
            y: StyleGlobalConsts.getFlightDropshadowVerticalOffset()
            width: parent.width
            height: parent.height
            radius: StyleGlobalConsts.defaultButtonRadius()
            color: StyleGlobalConsts.getFlightLogsDropShadowColor()
        }
        Rectangle {
            anchors.fill: parent
            radius: StyleGlobalConsts.defaultButtonRadius()
            color: StyleGlobalConsts.getFlightLogsBackgroundColor()
        }
    }
}
