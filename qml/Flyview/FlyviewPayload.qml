import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SerialPortLib 1.0
import UIUpdaterLib 1.0
import CameraGimbleControllerLib 1.0
import CameraGimbalSettingsLib 1.0
import CameraTriggerControllerLib 1.0
import ObstacleHandlerLib 1.0
import "../GenericComp"
import ".."

// The fly view's payload: the gimbal panel (a switch, then pitch, yaw and
// roll sliders bounded by the gimbal outputs' PWM limits, their values the
// PWM the gimbal's RC channels carry), the camera's capture and drone-video
// buttons (a refusal of their commands shown in words), and the eight
// obstacle markers placed by ObstacleHandler. Slider moves that the link
// dropped for want of the vehicle's proof of who it is are said under the
// sliders. Texts come from LocalStrings,
// sizes and colours from the theme.
//
// While a slider is dragged the override goes out at most once per
// overrideIntervalMs and the last value always goes out: at the rate a drag
// moves (60 a second) the overrides alone would fill half a 57,600-baud link.
Item {
    id: payload
    objectName: "flyviewPayload"

    property int overrideIntervalMs: 100
    // A value moved since the last override that went out.
    property bool overridePending: false

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    // Limits from the vehicle's parameters, values from its RC channels.
    function refreshGimbal() {
        CameraGimbleController.getAllUpdateValueFromDatabase()
        pitchSlider.from = CameraGimbleController.getTiltMinServoPwmLimit()
        pitchSlider.to = CameraGimbleController.getTiltMaxServoPwmLimit()
        yawSlider.from = CameraGimbleController.getPanMinServoPwmLimit()
        yawSlider.to = CameraGimbleController.getPanMaxServoPwmLimit()
        rollSlider.from = CameraGimbleController.getRollMinServoPwmLimit()
        rollSlider.to = CameraGimbleController.getRollMaxServoPwmLimit()
        pitchSlider.hasChannel = CameraGimbalSettings.hasCameraGimbalPitchChannel()
        yawSlider.hasChannel = CameraGimbalSettings.hasCameraGimbalYawChannel()
        rollSlider.hasChannel = CameraGimbalSettings.hasCameraGimbalRollChannel()
        showChannelValues()
    }

    function followGimbalParam(name) {
        if (gimbalSwitch.checked && /^(RC[0-9]+_OPTION|SERVO[0-9]+_(FUNCTION|MIN|MAX|REVERSED))$/.test(name))
            Qt.callLater(refreshGimbal)
    }

    function showChannelValues() {
        if (UIUpdater.getRCChannelCounts() < 1)
            return
        // While the operator drags one slider, the others keep their own
        // values: the override carries them, and the radio's sticks on those
        // channels must not slip into it.
        if (pitchSlider.pressed || yawSlider.pressed)
            return
        if (!pitchSlider.pressed)
            pitchSlider.value = CameraGimbalSettings.getCameraGimbalPitchPWM()
        if (!yawSlider.pressed)
            yawSlider.value = CameraGimbalSettings.getCameraGimbalYawPWM()
        if (!rollSlider.pressed)
            rollSlider.value = CameraGimbalSettings.getCameraGimbalRollPWM()
    }

    function sendOverride() {
        overridePending = false
        // Pitch first, yaw second; the roll is not overridden.
        CameraGimbalSettings.setCameraGimbalRollPitchYawValue(Math.round(pitchSlider.value),
                                                              Math.round(yawSlider.value))
        overrideThrottle.restart()
    }

    function sliderMoved() {
        if (overrideThrottle.running)
            overridePending = true
        else
            sendOverride()
    }

    function sliderReleased() {
        if (overridePending) {
            overrideThrottle.stop()
            sendOverride()
        }
    }

    Timer {
        id: overrideThrottle
        interval: payload.overrideIntervalMs
        onTriggered: {
            if (payload.overridePending)
                payload.sendOverride()
        }
    }

    CameraTriggerController {
        id: cameraTrigger
    }

    // A refused capture or recording is said once, naming it, by the root
    // window's outcome line: no box of this page beside it.

    // ---- obstacle markers ----
    // ObstacleHandler places them around the point (0.174 W / 3.16,
    // 0.174 H / 1.6) of a W x H screen: the field is twice that, its centre
    // the vehicle. A marker is drawn centred on its point and the farthest
    // ones come to the field's edge, so the frame leaves a marker's half
    // diagonal around the field: no arc crosses it, however turned.
    Rectangle {
        id: proximity
        objectName: "obstacleArea"
        readonly property real markerWidth: StyleGlobalConsts.defaultButtonHeight()
        readonly property real markerHeight: markerWidth * 20 / 48
        readonly property real margin: Math.ceil(Math.sqrt(markerWidth * markerWidth + markerHeight * markerHeight) / 2)
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: StyleGlobalConsts.defaultButtonHeight()
        width: field.width + 2 * margin
        height: field.height + 2 * margin
        radius: StyleGlobalConsts.defaultButtonRadius()
        color: StyleGlobalConsts.getTransparentColor()
        border.color: StyleGlobalConsts.getDashboardBorderColor()

        Item {
            id: field
            x: proximity.margin
            y: proximity.margin
            width: 2 * StyleGlobalConsts.windowWidth() * 0.174 / 3.16
            height: 2 * StyleGlobalConsts.windowHeight() * 0.174 / 1.6

            Rectangle {
                objectName: "obstacleVehicle"
                width: StyleGlobalConsts.defaultButtonHeight() * 0.4
                height: width
                radius: width / 2
                x: parent.width / 2 - width / 2
                y: parent.height / 2 - height / 2
                color: StyleGlobalConsts.getThemeColor()
            }

            Repeater {
                id: markers
                model: 8
                // A point at the reading's place; the picture centred on it
                // turns with it.
                Item {
                    objectName: "obstacleMarker" + index
                    property alias status: picture.status
                    width: 0
                    height: 0
                    visible: false
                    Image {
                        id: picture
                        objectName: "obstacleArc" + index
                        anchors.centerIn: parent
                        source: "qrc:" + StyleGlobalConsts.getAssetPath() + "obstacleMarker.png"
                        width: proximity.markerWidth
                        height: proximity.markerHeight
                    }
                }
            }
        }
    }

    Connections {
        target: ObstacleHandler
        function onSetObstaclePosition(index, x, y, rotation, visible) {
            var marker = markers.itemAt(index)
            if (marker === null)
                return
            marker.x = x
            marker.y = y
            marker.rotation = rotation
            marker.visible = visible
        }
    }

    // ---- gimbal panel and camera buttons ----

    Rectangle {
        id: panel
        objectName: "gimbalPanel"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: StyleGlobalConsts.defaultButtonHeight()
        width: content.width + StyleGlobalConsts.defaultButtonHeight()
        height: content.height + StyleGlobalConsts.defaultButtonHeight()
        radius: StyleGlobalConsts.defaultButtonRadius()
        color: StyleGlobalConsts.getBackgroundSecondaryColor()
        border.color: StyleGlobalConsts.getDashboardBorderColor()

        Column {
            id: content
            anchors.centerIn: parent
            spacing: StyleGlobalConsts.defaultButtonHeight() * 0.5

            Row {
                spacing: StyleGlobalConsts.defaultButtonHeight() * 0.3
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: payload.text("gimbalControl")
                    textFormat: Text.PlainText
                    color: StyleGlobalConsts.getTextPrimaryColor()
                    font.pixelSize: StyleGlobalConsts.getButtonPixelSize()
                }
                GCSSwitch {
                    id: gimbalSwitch
                    objectName: "gimbalSwitch"
                    anchors.verticalCenter: parent.verticalCenter
                    onToggled: {
                        if (checked)
                            payload.refreshGimbal()
                    }
                }
            }

            Column {
                id: sliders
                objectName: "gimbalSliders"
                visible: gimbalSwitch.checked
                topPadding: StyleGlobalConsts.getSmallLabelPixelSize() * 1.5
                bottomPadding: StyleGlobalConsts.getSmallLabelPixelSize() * 1.5
                // Room for each slider's end labels below and caption above.
                spacing: StyleGlobalConsts.getSmallLabelPixelSize() * 3

                GCSSlider {
                    id: pitchSlider
                    // An axis without an RC channel has no value to show: it
                    // says so, and its handle stands for nothing.
                    property bool hasChannel: true
                    objectName: "gimbalPitchSlider"
                    gcsSliderFrom: 1100
                    gcsSliderTo: 1900
                    gcsSliderValue: 1500
                    gcsSliderEnable: hasChannel
                    stepSize: 1
                    sliderlabelText: payload.text("pitch")
                    sliderValueText: hasChannel ? Math.round(value).toString() : payload.text("gimbalNoChannel")
                    handlerColor: hasChannel ? StyleGlobalConsts.getThemeColor() : StyleGlobalConsts.getTransparentColor()
                    sliderLeftLabelText: Math.round(from).toString()
                    sliderRightLabelText: Math.round(to).toString()
                    onMoved: payload.sliderMoved()
                    onPressedChanged: if (!pressed) payload.sliderReleased()
                }
                GCSSlider {
                    id: yawSlider
                    // An axis without an RC channel has no value to show: it
                    // says so, and its handle stands for nothing.
                    property bool hasChannel: true
                    objectName: "gimbalYawSlider"
                    gcsSliderFrom: 1100
                    gcsSliderTo: 1900
                    gcsSliderValue: 1500
                    gcsSliderEnable: hasChannel
                    stepSize: 1
                    sliderlabelText: payload.text("yaw")
                    sliderValueText: hasChannel ? Math.round(value).toString() : payload.text("gimbalNoChannel")
                    handlerColor: hasChannel ? StyleGlobalConsts.getThemeColor() : StyleGlobalConsts.getTransparentColor()
                    sliderLeftLabelText: Math.round(from).toString()
                    sliderRightLabelText: Math.round(to).toString()
                    onMoved: payload.sliderMoved()
                    onPressedChanged: if (!pressed) payload.sliderReleased()
                }
                GCSSlider {
                    id: rollSlider
                    // An axis without an RC channel has no value to show: it
                    // says so, and its handle stands for nothing.
                    property bool hasChannel: true
                    objectName: "gimbalRollSlider"
                    gcsSliderFrom: 1100
                    gcsSliderTo: 1900
                    gcsSliderValue: 1500
                    stepSize: 1
                    sliderlabelText: payload.text("roll")
                    sliderValueText: hasChannel ? Math.round(value).toString() : payload.text("gimbalNoChannel")
                    handlerColor: hasChannel ? StyleGlobalConsts.getThemeColor() : StyleGlobalConsts.getTransparentColor()
                    sliderLeftLabelText: Math.round(from).toString()
                    sliderRightLabelText: Math.round(to).toString()
                    // The roll is shown, never overridden.
                    gcsSliderEnable: false
                }
                // Slider moves dropped unsent for want of the vehicle's
                // proof of who it is: said here, beside the sliders, until
                // a move goes out again.
                Text {
                    objectName: "gimbalStreamWords"
                    visible: text !== ""
                    width: pitchSlider.width
                    text: MySerialPort.streamWords
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    color: StyleGlobalConsts.redColor()
                    font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
                }
            }

            Row {
                spacing: StyleGlobalConsts.defaultButtonHeight() * 0.4

                Button {
                    id: captureButton
                    objectName: "cameraCaptureButton"
                    text: payload.text("cameraCaptureBtn")
                    width: StyleGlobalConsts.defaultButtonWidth()
                    height: StyleGlobalConsts.defaultButtonHeight()
                    font.pixelSize: StyleGlobalConsts.getButtonPixelSize()
                    onClicked: CameraGimbleController.sendCameraTriggNowMsg()
                    contentItem: Text {
                        text: captureButton.text
                        font: captureButton.font
                        textFormat: Text.PlainText
                        color: StyleGlobalConsts.whiteColor()
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: Rectangle {
                        radius: StyleGlobalConsts.defaultButtonRadius()
                        color: captureButton.hovered ? StyleGlobalConsts.buttonHovrColor()
                                                     : StyleGlobalConsts.getThemeColor()
                    }
                }

                Button {
                    id: videoButton
                    objectName: "droneVideoButton"
                    text: payload.text("droneVideoBtn")
                    width: StyleGlobalConsts.defaultButtonWidth()
                    height: StyleGlobalConsts.defaultButtonHeight()
                    font.pixelSize: StyleGlobalConsts.getButtonPixelSize()
                    onClicked: {
                        cameraTrigger.sendCameraStartVideoCap()
                        cameraTrigger.sendCameraTriggNowMsg()
                        cameraTrigger.sendCameraCaptureStatusRequest()
                    }
                    contentItem: Text {
                        text: videoButton.text
                        font: videoButton.font
                        textFormat: Text.PlainText
                        color: StyleGlobalConsts.getThemeColor()
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: Rectangle {
                        radius: StyleGlobalConsts.defaultButtonRadius()
                        color: videoButton.hovered ? StyleGlobalConsts.compsHovrColor()
                                                   : StyleGlobalConsts.getBackgroundSecondaryColor()
                        border.color: StyleGlobalConsts.getThemeColor()
                    }
                }
            }
        }
    }

    Connections {
        target: MySerialPort
        function onRcPWMChannelSignal() {
            if (gimbalSwitch.checked)
                payload.showChannelValues()
        }
        function onParamDownloadSuccessfully() {
            if (gimbalSwitch.checked)
                payload.refreshGimbal()
        }
        // The gimbal's channels and outputs follow the vehicle while the
        // panel is open: an option or output changed by another station, or
        // a write the vehicle never took, shows at once.
        function onParamUpdated(paramId, paramVal) { payload.followGimbalParam(paramId) }
        function onParamWriteUndone(paramId) { payload.followGimbalParam(paramId) }
        // The link closed: no gimbal of that vehicle is driven or shown.
        function onVehicleLinkClosed() {
            gimbalSwitch.checked = false
        }
    }
}
