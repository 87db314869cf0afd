import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SettingsHandlerLib 1.0
import SerialPortLib 1.0
import LinkLifetimeLib 1.0
import CommLinkSettingsLib 1.0
import LinkChoiceLib 1.0
import SerialPortSettingsLib 1.0
import SensorComponentControllerLib 1.0
import BluetoothLinkLib 1.0
import AudioModuleLib 1.0
import RestApiHelperLib 1.0
import DroneDetailsHelperLib 1.0
import FileManagerLib 1.0
import FirmwareUploaderLib 1.0
import AdvanceSettingLib 1.0
import NetConnectivityLib 1.0
import GCSLogsLib 1.0
import AllSensorListModelLib 1.0
import CommandOutcomeLib 1.0
import CommandSenderLib 1.0
import "GenericComp"
import WriteEffectsLib 1.0

// The connection dialog: the link kind and its settings, Connect and
// Disconnect, the progress of the parameter download and the messages of a
// connection. The steps after a confirmed connection (FRAM flash, tracking
// file, sensor list) call their own subsystems; the operator stays on the
// page they are on.
Popup {
    id: mainWindowSerialPort
    objectName: "mainWindowSerialPort"

    property int dataBit: 8
    property int parity: 0
    property int selectedInterface: 0
    // The failure text of each link kind, by MySerialPort's kind number.
    readonly property var unableToConnectKeys: ["unableToConnectPort", "unableToConnectTcp",
                                                "unableToConnectUdp", "unableToConnectBluetooth"]
    // The vehicles the wizard greeted in this run of the station, by drone
    // id: a reconnection of the same vehicle is not greeted again.
    property var greetedVehicles: ({})
    // The "established" box of the current connection was shown.
    property bool connectedShown: false
    property int nextScreen: 0
    // A page that asked for the connection to do one thing (the log list)
    // carries on with it once the connection is confirmed: the station
    // stays on that page and the wizard does not step in front of it. Any
    // other opening of the dialog, or a link that ends, forgets it.
    property var resumeAfterConnect: null
    // The busy indicator of a scan; a chosen row stops it.
    property bool scanShown: false
    // The FRAM flash of this page (after a backup firmware) is under way:
    // the FRAM image's extraction, its upload and the vehicle's "FRAM write
    // finished" belong to it. The same events of the flashing dialog's own
    // FRAM steps are that dialog's, and do not start this page's next step.
    property bool framJob: false
    // The vehicle was told to write its FRAM (the file on its card proven,
    // and the request left after the vehicle's proof of who it is): until
    // then an end is a refusal, nothing was flashed, and it is said so.
    property bool framFlashAsked: false
    // The FRAM image is on its way to the SD card: a transfer's failure is
    // this send's.
    property bool framSending: false
    // The flashed backup the FRAM dialog offers: its drone and its board.
    property string framBackupDrone: ""
    property string framBackupBoard: ""
    // Between the upload of the FRAM image and the flash command; shortened
    // by tests.
    property int framFlashDelayMs: 10000
    // How long the reboot asked after the FRAM flash waits for the vehicle's
    // answer: the command path's wait for that one exchange, so the page
    // and the outcome line end together. The flash command waits for "FRAM
    // write finished" as long as the outcome line does, and ends with it.
    property int rebootAnswerMs: 5000
    // The reboot after the FRAM flash waits for its end.
    property bool rebootPending: false
    // A job the operator runs on this link: the FRAM flash, then its
    // outcome with the reboot question, the reboot's wait and its answer.
    // The wizard's greeting waits until it is over: the operator reads what
    // became of the job first.
    readonly property bool jobRunning: framJob || framDialog.visible || framSuccessMessage.visible
                                       || rebootPending || rebootOutcomeMessage.visible
    onJobRunningChanged: {
        if (!jobRunning && inRootWindow())
            Qt.callLater(mainWindowWithStackView.nextModal)
    }

    readonly property var btConfig: BluetoothLink.m_config
    readonly property real gap: StyleGlobalConsts.defaultButtonHeight() * 0.45
    readonly property string fontFamily: typeof mainWindowWithStackView !== "undefined"
                                         ? mainWindowWithStackView.skyholdDefaultFonts : ""

    signal sendPushDeviceConnect()

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function showMessage(box, key) {
        box.messageDescription = text(key)
        box.show()
    }

    // A box a connection brings waits its turn in the root window's queue
    // (first: before the boxes already waiting, as the outcome of a box
    // that was on view).
    function showInQueue(box, first) {
        if (inRootWindow())
            mainWindowWithStackView.showInTurn(box, box.show, first)
        else
            box.show()
    }

    // A FRAM step failed: the busy state ends and the operator reads why
    // (the file manager's last error unless the caller knows better).
    // A refusal before anything reached the drone is headed as one (the
    // heading's key), not as a failed flash.
    function framFailed(reason, heading) {
        if (heading === undefined)
            heading = framFlashAsked ? "framFlashFailed" : "framWriteNotAsked"
        framJob = false
        framSending = false
        framFlashAsked = false
        framTimer.stop()
        framDialog.close()
        var why = reason !== undefined ? reason : FileManager.getError()
        framSuccessMessage.flashed = false
        framSuccessMessage.messageDetails = ""
        framSuccessMessage.messageDescription = text(heading) + (why !== "" ? "\n" + why : "")
        showInQueue(framSuccessMessage, true)
    }

    function rebootAfterFram() {
        rebootPending = true
        // Only a Yes to the question naming the reboot comes here.
        WriteEffects.consentCommand(246) // MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN
        sensorController.rebootVehicle(rebootAnswerMs)
        rebootOutcome.expect(246) // MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN
    }

    function showRebootOutcome(description) {
        rebootPending = false
        rebootOutcomeMessage.messageDescription = description
        showInQueue(rebootOutcomeMessage, true)
    }

    function inRootWindow() {
        return typeof mainWindowWithStackView !== "undefined"
    }

    // "Communication link established.", once per connection, before the
    // other boxes of the connection.
    function showConnected() {
        if (connectedShown)
            return
        connectedShown = true
        portConnectedMessage.messageDescription = text("portConnected")
        if (inRootWindow()) {
            mainWindowWithStackView.showInTurn(portConnectedMessage, portConnectedMessage.show, true)
            mainWindowWithStackView.holdModals(false)
        } else {
            portConnectedMessage.show()
        }
    }

    function releaseModals() {
        if (inRootWindow())
            mainWindowWithStackView.holdModals(false)
    }

    // resume: what the asking page does once connected (optional).
    function showSerialPort(resume) {
        resumeAfterConnect = typeof resume === "function" ? resume : null
        setSerialView()
        open()
    }

    // Opening shows the link the station holds and changes nothing of it:
    // the fields show that link's own endpoint (or, with none held, the
    // choice of the next Connect), and only Disconnect or a Connect to
    // another endpoint ends it.
    function setSerialView() {
        serialUpdateTimer.start()
        refreshHeldLink()
        connectButton.setActive(!heldLink.open)
        disconnectButton.setActive(heldLink.open)
        if (heldLink.open) {
            LinkChoice.setKind(heldLink.kind)
            if (heldLink.kind === 1 || heldLink.kind === 2) {
                LinkChoice.setHost(heldLink.kind, heldLink.hostAddress)
                LinkChoice.setPort(heldLink.kind, heldLink.hostPort)
            }
        }
        selectedInterface = LinkChoice.kind
        kindSelector.currentIndex = selectedInterface
        showEndpoint(selectedInterface)
        refreshPorts()
        if (heldLink.open && heldLink.kind === 0) {
            var at = serialPortSelector.find(heldLink.portName, Qt.MatchStartsWith)
            if (at >= 0)
                serialPortSelector.currentIndex = at
            var baud = baudRateSelector.find(String(heldLink.baudRate))
            if (baud >= 0)
                baudRateSelector.currentIndex = baud
        }
    }

    // The link the station holds, as the dialog shows it.
    property var heldLink: ({ open: false })
    function refreshHeldLink() {
        heldLink = MySerialPort.heldLink()
    }

    // The words for an endpoint: kind, and its host and port or its line.
    function endpointWords(link) {
        switch (link.kind) {
        case 0:
            return text("heldLinkSerial").arg(link.portName).arg(link.baudRate)
        case 1:
            return text("heldLinkTcp").arg(link.hostAddress).arg(link.hostPort)
        case 2:
            return text("heldLinkUdp").arg(link.hostPort)
        default:
            return text("heldLinkBluetooth")
        }
    }

    // Each network kind keeps its own address and port: the fields show the
    // kind's own from the choice.
    function showEndpoint(kind) {
        if (kind !== 1 && kind !== 2)
            return
        hostField.text = LinkChoice.host(kind)
        portField.text = String(LinkChoice.port(kind))
    }

    // What was typed for the kind left stays that kind's (a port that is no
    // port is not taken); the new kind shows its own.
    function chooseKind(kind) {
        var left = selectedInterface
        if ((left === 1 || left === 2) && left !== kind) {
            if (hostField.text.trim() !== "")
                LinkChoice.setHost(left, hostField.text.trim())
            var port = portValue()
            if (port > 0)
                LinkChoice.setPort(left, port)
        }
        selectedInterface = kind
        LinkChoice.setKind(kind)
        showEndpoint(kind)
    }

    // The port list of the system; the entry chosen stays chosen while it is there.
    function refreshPorts() {
        var ports = CommLinkSettings.getSerialPort()
        var shown = serialPortSelector.model
        if (shown && JSON.stringify(ports) === JSON.stringify(shown))
            return
        var chosen = serialPortSelector.currentComboboxText
        serialPortSelector.model = ports
        var at = serialPortSelector.find(chosen)
        serialPortSelector.currentIndex = at >= 0 ? at : (ports.length > 0 ? 0 : -1)
    }

    // The port box holds 1 to 65535 and nothing else.
    function portValue() {
        var t = portField.text.trim()
        if (!/^[0-9]+$/.test(t))
            return -1
        var n = parseInt(t, 10)
        return n >= 1 && n <= 65535 ? n : -1
    }

    // The endpoint the fields ask for, or null when a field holds no host
    // or no port (said in a box).
    function wantedEndpoint() {
        var wanted = { kind: selectedInterface }
        switch (selectedInterface) {
        case 0:
            // The entry up to its first blank is the port's name.
            wanted.portName = serialPortSelector.currentComboboxText.trim().split(" ")[0]
            wanted.baudRate = Number(baudRateSelector.currentText)
            break
        case 1:
        case 2:
            wanted.hostAddress = hostField.text.trim()
            if (wanted.hostAddress === "") {
                showMessage(inputMessage, "hostAddressEmpty")
                return null
            }
            wanted.hostPort = portValue()
            if (wanted.hostPort < 0) {
                showMessage(inputMessage, "invalidPortMessage")
                return null
            }
            break
        }
        return wanted
    }

    // Whether the endpoint is the link held now. Bluetooth: the one link of
    // the device the Bluetooth page connected.
    function isHeldLink(wanted) {
        var held = MySerialPort.heldLink()
        if (!held.open || held.kind !== wanted.kind)
            return false
        switch (wanted.kind) {
        case 0:
            return held.portName === wanted.portName && held.baudRate === wanted.baudRate
        case 1:
            return held.hostAddress === wanted.hostAddress && held.hostPort === wanted.hostPort
        case 2:
            return held.hostPort === wanted.hostPort
        default:
            return true
        }
    }

    // Connect opens the endpoint of the fields. The link held already is
    // left as it is (it goes on, or starts anew when its vehicle answers);
    // another endpoint ends the held link, asked first while a vehicle is
    // on it.
    function connectLink() {
        var wanted = wantedEndpoint()
        if (wanted === null)
            return
        if (isHeldLink(wanted)) {
            showMessage(inputMessage, "linkAlreadyOpen")
            return
        }
        var held = MySerialPort.heldLink()
        if (held.open && held.vehicle) {
            switchQuestion.wanted = wanted
            switchQuestion.messageDescription = text("switchLinkQuestion").arg(endpointWords(held))
                                                .arg(endpointWords(wanted))
            switchQuestion.show()
            return
        }
        openEndpoint(wanted)
    }

    function openEndpoint(wanted) {
        connectButton.setActive(true)
        disconnectButton.setActive(false)
        LinkChoice.setKind(wanted.kind)
        switch (wanted.kind) {
        case 0:
            CommLinkSettings.connectSerialPort(wanted.portName, wanted.baudRate, dataBit, parity,
                                               flowControlSelector.currentIndex)
            MySerialPort.openSerialPort()
            break
        case 1:
        case 2:
            LinkChoice.setHost(wanted.kind, wanted.hostAddress)
            LinkChoice.setPort(wanted.kind, wanted.hostPort)
            MySerialPort.openSerialPort()
            break
        case 3:
            if (BluetoothLink.m_config)
                BluetoothLink._connect()
            break
        }
        refreshHeldLink()
    }

    function disconnectLink() {
        disconnectButton.setActive(true)
        connectButton.setActive(false)
        MySerialPort.closeSerialPort(1)
        refreshHeldLink()
    }

    function scanDevices() {
        if (!btConfig)
            return
        if (btConfig.isBluetoothAvailable()) {
            btConfig.startScan()
            deviceList.visible = true
            scanShown = true
        } else {
            showMessage(bluetoothStatusMessage, "bluetoothStatus")
        }
    }

    function chooseDevice(row) {
        deviceList.currentIndex = row
        btConfig.setDevName(btConfig.getDeviceNameAt(row))
        scanShown = false
    }

    // The download's box and its disconnect question belong to the link:
    // a closed link ends both (the root window says the link is lost), so
    // no "40 %" stays and no question asks to disconnect a link gone.
    function endDownloadBox() {
        disconnectQuestion.hide()
        if (progressBar.visible || progressBar.running) {
            // A download the link cut off ends in words, saying how far it
            // came; one that never began is said by the failed connection.
            var percent = Math.floor(Math.max(0, Math.min(1, progressBar.progress)) * 100)
            progressBar.end()
            if (percent > 0) {
                downloadCutMessage.messageDescription = text("paramDownloadCut").arg(percent)
                showInQueue(downloadCutMessage, true)
            }
            releaseModals()
        }
    }

    // The vehicle's end while the FRAM job ran, as its state shows it: a
    // vehicle that fell silent on a link still open may have written the
    // FRAM it was asked to, so that is not confirmed, not failed; a link
    // that closed is said as closed.
    function framVehicleEnded() {
        if (LinkLifetime.endReason === LinkLifetime.VehicleSilent) {
            if (framFlashAsked)
                framFailed(text("framVehicleSilent"), "framFlashNotConfirmed")
            else
                framFailed(text("framSilentBeforeAsked"))
        } else {
            framFailed(LinkLifetime.endWords !== "" ? LinkLifetime.endWords : text("framLinkClosed"))
        }
    }

    // "Communication link established." was the closed link's: it closes
    // with it, also while waiting its turn, so that its Ok never leads the
    // next vehicle's first steps and the next start brings its own.
    function endConnectedBox() {
        if (inRootWindow())
            mainWindowWithStackView.withdrawInTurn(portConnectedMessage)
        portConnectedMessage.hide()
    }

    LinkLifetime.onEnded: {
        endDownloadBox()
        endConnectedBox()
        resumeAfterConnect = null
        // The FRAM job was for the vehicle whose link this was: another
        // vehicle taking the link ends it here, before any check or flash
        // could reach the newcomer.
        if (framJob)
            framVehicleEnded()
    }
    // The words were the last vehicle's: the next one's connection has its own.
    LinkLifetime.onBegan: {
        if (inRootWindow())
            mainWindowWithStackView.withdrawInTurn(downloadCutMessage)
        downloadCutMessage.hide()
    }

    // After the download, or when the operator keeps the link.
    function comp() {
        if (MySerialPort.getSerialPortParamFlag() === 1) {
            MySerialPort.callAfterParameterDownload()
            progressBar.end()
            AudioModule.speak("Drone Connected")
            showConnected()
            sendPushDeviceConnect()
            close()
        } else {
            releaseModals()
            MySerialPort.setSerialPortParamFlag(0)
            MySerialPort.closeSerialPort(0)
        }
    }

    // The operator confirmed the connection. True when the page that asked
    // for it carried on (no wizard then).
    function firstUseSteps() {
        // A FRAM step an earlier run left and this one could not keep is
        // said once, in its place.
        var dropped = FirmwareUploader.takeFramStepNotice()
        if (dropped !== "") {
            framSuccessMessage.flashed = false
            framSuccessMessage.messageDetails = ""
            framSuccessMessage.messageDescription = dropped
            showInQueue(framSuccessMessage, true)
        }
        var resume = resumeAfterConnect
        resumeAfterConnect = null
        // The due FRAM step is offered to its own drone only: another
        // drone connected keeps it due for the next connection of its own.
        if (FirmwareUploader.framStepDueFor(MySerialPort.droneIdProperty)) {
            framBackupDrone = FirmwareUploader.flashedBackupDroneId()
            framBackupBoard = FirmwareUploader.flashedBackupBoard()
            if (inRootWindow())
                mainWindowWithStackView.showInTurn(framDialog, framDialog.open)
            else
                framDialog.open()
            return false
        }
        // The operator stays on the page they are on (a dialog open over it
        // stays too): the Ok of "established" only closes its box. A page
        // that asked for the link carries on below.
        if (NetConnectivity.checkConnectivity())
            GCSLogs.downloadTrackingFile()
        AllSensorListModel.addDroneSensorParamIntoList()
        if (resume === null)
            return false
        resume()
        return true
    }

    // Until the first setup is done, the wizard greets the operator once for
    // each vehicle (not at every reconnection of it), in its turn after the connection's other boxes and once a
    // job the operator runs on the link (the FRAM flash) is over.
    function offerWizard() {
        if (typeof welcmPopup === "undefined" || SettingsHandler.getSoftwareInitialSetupFlag() !== 0)
            return
        var vehicle = MySerialPort.droneIdProperty === undefined ? "" : MySerialPort.droneIdProperty
        if (greetedVehicles[vehicle] === true)
            return
        greetedVehicles[vehicle] = true
        if (inRootWindow())
            mainWindowWithStackView.showInTurn(welcmPopup, welcmPopup.welcomePopshow, false,
                                               function() { return !mainWindowSerialPort.jobRunning })
        else
            welcmPopup.welcomePopshow()
    }

    function toLoginPage() {
        if (typeof mainStackView === "undefined")
            return
        mainStackView.replace(null, mainStackView.login)
        mainWindowWithStackView.navBar.visible = false
    }

    parent: Overlay.overlay
    // Above the place the root window keeps for its outcome line.
    topMargin: typeof mainWindowWithStackView !== "undefined" ? mainWindowWithStackView.dialogTopMargin : -1
    bottomMargin: typeof mainWindowWithStackView !== "undefined" ? mainWindowWithStackView.dialogBottomMargin : -1
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.CloseOnEscape
    width: StyleGlobalConsts.getRectWidth()
    padding: StyleGlobalConsts.defaultButtonHeight() * 0.6

    onClosed: {
        serialPortAdvancedSettings.close()
        // Closed without a link: the page's wish went with it.
        if (!MySerialPort.isSerialPortOpen())
            resumeAfterConnect = null
    }

    background: Rectangle {
        color: StyleGlobalConsts.dialogBackgroundColor()
        // A theme whose border is its background still shows the edge.
        border.color: StyleGlobalConsts.getGenericBorderColor() !== StyleGlobalConsts.dialogBackgroundColor()
                      ? StyleGlobalConsts.getGenericBorderColor() : StyleGlobalConsts.compsHovrColor()
        radius: StyleGlobalConsts.defaultButtonRadius() * 2
    }

    SerialPortSettings {
        id: serialPortSettings
    }

    SensorComponentController {
        id: sensorController
    }

    Timer {
        id: serialUpdateTimer
        objectName: "serialUpdateTimer"
        interval: 1000
        repeat: true
        onTriggered: {
            mainWindowSerialPort.refreshPorts()
            mainWindowSerialPort.refreshHeldLink()
            if (SettingsHandler.isAndroid())
                stop()
        }
    }

    contentItem: Column {
        id: page
        spacing: mainWindowSerialPort.gap

        Item {
            width: page.width
            height: title.height

            GenericRPAHeader {
                id: title
                objectName: "pageTitle"
                anchors.left: parent.left
                text: mainWindowSerialPort.text("commlinkSettings")
            }

            // The dialog closes without connecting.
            Item {
                objectName: "closeButton"
                anchors.right: parent.right
                anchors.verticalCenter: title.verticalCenter
                width: title.height * 0.8
                height: width
                Repeater {
                    model: [45, -45]
                    Rectangle {
                        anchors.centerIn: parent
                        width: parent.width
                        height: 2
                        rotation: modelData
                        color: closeArea.containsMouse ? StyleGlobalConsts.getThemeColor()
                                                       : StyleGlobalConsts.getTextSecondaryColor()
                    }
                }
                MouseArea {
                    id: closeArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: mainWindowSerialPort.close()
                }
            }
        }

        Rectangle {
            width: page.width
            height: 1
            color: StyleGlobalConsts.getGenericBorderColor()
        }

        // The link the station holds and its state, in a room of its own
        // size: words that change never move the fields below.
        Text {
            id: heldLinkLine
            objectName: "heldLinkLine"
            width: page.width
            height: heldLinkMetrics.height * 2
            text: !mainWindowSerialPort.heldLink.open ? mainWindowSerialPort.text("heldLinkNone")
                  : mainWindowSerialPort.text(mainWindowSerialPort.heldLink.silent ? "heldLinkSilent" : "heldLinkOpen")
                        .arg(mainWindowSerialPort.endpointWords(mainWindowSerialPort.heldLink))
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: StyleGlobalConsts.getTextSecondaryColor()
            font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
            font.family: mainWindowSerialPort.fontFamily
            FontMetrics {
                id: heldLinkMetrics
                font: heldLinkLine.font
            }
        }

        GenericComboBox {
            id: kindSelector
            objectName: "kindSelector"
            // The connection's own settings: they outlive every link.
            ofVehicle: false
            width: page.width * 0.45
            model: [mainWindowSerialPort.text("serial"), mainWindowSerialPort.text("tcp"),
                    mainWindowSerialPort.text("udp"), mainWindowSerialPort.text("blueth")]
            onActivated: mainWindowSerialPort.chooseKind(index)
        }

        // The fields of the chosen kind, in a space that fits the largest.
        Item {
            id: fields
            width: page.width
            height: serialFields.implicitHeight

            Grid {
                id: serialFields
                objectName: "serialFields"
                visible: mainWindowSerialPort.selectedInterface === 0
                columns: 2
                columnSpacing: mainWindowSerialPort.gap
                rowSpacing: mainWindowSerialPort.gap
                readonly property real cell: (fields.width - columnSpacing) / 2

                Column {
                    spacing: StyleGlobalConsts.defaultButtonRadius()
                    FieldLabel { text: mainWindowSerialPort.text("serialPort") }
                    GenericComboBox {
                        id: serialPortSelector
                        objectName: "serialPortSelector"
                        ofVehicle: false
                        width: serialFields.cell
                        // A port the system does not list (a pseudo-terminal) can be typed.
                        isTextEditable: true
                    }
                }
                Column {
                    spacing: StyleGlobalConsts.defaultButtonRadius()
                    FieldLabel { text: mainWindowSerialPort.text("baudRate") }
                    GenericComboBox {
                        id: baudRateSelector
                        objectName: "baudRateSelector"
                        ofVehicle: false
                        width: serialFields.cell
                        model: [mainWindowSerialPort.text("baud9600"), mainWindowSerialPort.text("baud19200"),
                                mainWindowSerialPort.text("baud38400"), mainWindowSerialPort.text("baud57600"),
                                mainWindowSerialPort.text("baud115200")]
                        currentIndex: 3
                    }
                }
                Column {
                    spacing: StyleGlobalConsts.defaultButtonRadius()
                    FieldLabel { text: mainWindowSerialPort.text("dataBits") }
                    Row {
                        spacing: StyleGlobalConsts.defaultButtonRadius() * 2
                        Repeater {
                            model: [{ key: "six", bits: 6 }, { key: "seven", bits: 7 }, { key: "eight", bits: 8 }]
                            GenericRoundButton {
                                objectName: "dataBits" + modelData.bits
                                width: (serialFields.cell - StyleGlobalConsts.defaultButtonRadius() * 4) / 3
                                textBtn: mainWindowSerialPort.text(modelData.key)
                                isActive: mainWindowSerialPort.dataBit === modelData.bits
                                onClicked: mainWindowSerialPort.dataBit = modelData.bits
                            }
                        }
                    }
                }
                Column {
                    spacing: StyleGlobalConsts.defaultButtonRadius()
                    FieldLabel { text: mainWindowSerialPort.text("parity") }
                    Row {
                        spacing: StyleGlobalConsts.defaultButtonRadius() * 2
                        Repeater {
                            model: [{ name: "none", key: "serialNone", value: 0 }, { name: "even", key: "even", value: 2 },
                                    { name: "odd", key: "odd", value: 3 }]
                            GenericRoundButton {
                                objectName: "parity_" + modelData.name
                                width: (serialFields.cell - StyleGlobalConsts.defaultButtonRadius() * 4) / 3
                                textBtn: mainWindowSerialPort.text(modelData.key)
                                isActive: mainWindowSerialPort.parity === modelData.value
                                onClicked: mainWindowSerialPort.parity = modelData.value
                            }
                        }
                    }
                }
                Column {
                    spacing: StyleGlobalConsts.defaultButtonRadius()
                    FieldLabel { text: mainWindowSerialPort.text("flowControl") }
                    GenericComboBox {
                        id: flowControlSelector
                        objectName: "flowControlSelector"
                        ofVehicle: false
                        width: serialFields.cell
                        model: [mainWindowSerialPort.text("serialNone"), mainWindowSerialPort.text("rtsORcts"),
                                mainWindowSerialPort.text("xonORxoff")]
                    }
                }
            }

            Row {
                id: networkFields
                objectName: "networkFields"
                visible: mainWindowSerialPort.selectedInterface === 1 || mainWindowSerialPort.selectedInterface === 2
                spacing: mainWindowSerialPort.gap

                GenericRectangle {
                    id: hostField
                    objectName: "mainTcpsettingsRect"
                    textBoxwidth: (fields.width - networkFields.spacing) / 2
                    titleText: mainWindowSerialPort.text("hostaddr")
                    maximumLength: 20
                    // An address: digits and dots.
                    allowValidation: false
                    valid2: RegularExpressionValidator { regularExpression: /[0-9.]*/ }
                }
                GenericRectangle {
                    id: portField
                    objectName: "portTextRect"
                    textBoxwidth: (fields.width - networkFields.spacing) / 2
                    // TCP reaches the vehicle's port; UDP binds the station's own.
                    titleText: mainWindowSerialPort.text(mainWindowSerialPort.selectedInterface === 1
                                                         ? "remotePort" : "listeningPort")
                    maximumLength: 20
                    // No filter: portValue() judges the text as typed.
                }
            }

            Column {
                id: bluetoothFields
                objectName: "bluetoothFields"
                visible: mainWindowSerialPort.selectedInterface === 3
                width: fields.width
                spacing: mainWindowSerialPort.gap

                Row {
                    spacing: mainWindowSerialPort.gap
                    GenericRoundButton {
                        id: scanButton
                        objectName: "scanButton"
                        textBtn: mainWindowSerialPort.text("scanBluetoothDevices")
                        onClicked: mainWindowSerialPort.scanDevices()
                    }
                    GenericBusyIndicator {
                        id: scanBusy
                        objectName: "scanBusy"
                        anchors.verticalCenter: parent.verticalCenter
                        height: scanButton.height
                        width: height
                        running: mainWindowSerialPort.scanShown && mainWindowSerialPort.btConfig !== null
                                 && mainWindowSerialPort.btConfig.scanning
                        visible: running
                    }
                }

                ListView {
                    id: deviceList
                    objectName: "bluetoothDeviceList"
                    visible: false
                    width: parent.width
                    height: fields.height - scanButton.height - mainWindowSerialPort.gap
                    clip: true
                    currentIndex: -1
                    model: mainWindowSerialPort.btConfig ? mainWindowSerialPort.btConfig.nameList : []
                    ScrollBar.vertical: ScrollBar {}

                    // Names and addresses come from any device in range: plain text.
                    delegate: Rectangle {
                        id: row
                        objectName: "deviceRow" + index
                        readonly property bool chosen: ListView.isCurrentItem
                        width: deviceList.width
                        height: rowTexts.implicitHeight + StyleGlobalConsts.defaultButtonRadius() * 3
                        color: chosen ? StyleGlobalConsts.compsHovrColor()
                                      : (rowArea.containsMouse ? StyleGlobalConsts.getBluetoothHovrColor()
                                                               : StyleGlobalConsts.getTransparentColor())
                        Column {
                            id: rowTexts
                            anchors.verticalCenter: parent.verticalCenter
                            anchors.left: parent.left
                            anchors.leftMargin: StyleGlobalConsts.defaultButtonRadius() * 3
                            Text {
                                objectName: "deviceName"
                                text: modelData
                                textFormat: Text.PlainText
                                color: StyleGlobalConsts.getTextPrimaryColor()
                                font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
                                font.family: mainWindowSerialPort.fontFamily
                            }
                            Text {
                                objectName: "deviceAddress"
                                visible: row.chosen
                                text: mainWindowSerialPort.text("btAddressOpen")
                                      + (mainWindowSerialPort.btConfig ? mainWindowSerialPort.btConfig.address : "") + ")"
                                textFormat: Text.PlainText
                                color: StyleGlobalConsts.getTextSecondaryColor()
                                font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
                                font.family: mainWindowSerialPort.fontFamily
                            }
                        }
                        MouseArea {
                            id: rowArea
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: mainWindowSerialPort.chooseDevice(index)
                        }
                    }
                }
            }
        }

        // The window comes even when another program holds the link
        // settings store; the page says why they are not kept this time.
        Text {
            objectName: "settingsStoreProblem"
            width: page.width
            visible: serialPortSettings.notOpenReason !== ""
            text: visible ? mainWindowSerialPort.text("serialSettingsStoreNotOpen").arg(serialPortSettings.notOpenReason)
                          : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: StyleGlobalConsts.redColor()
            font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
            font.family: mainWindowSerialPort.fontFamily
        }

        Item {
            width: page.width
            height: connectButton.height

            Text {
                id: advanceLink
                objectName: "advanceSettingsLink"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: mainWindowSerialPort.text("advanceSett")
                textFormat: Text.PlainText
                color: StyleGlobalConsts.getThemeColor()
                font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
                font.family: mainWindowSerialPort.fontFamily
                font.underline: advanceArea.containsMouse
                MouseArea {
                    id: advanceArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: serialPortAdvancedSettings.showAdvanced()
                }
            }

            Row {
                anchors.right: parent.right
                spacing: mainWindowSerialPort.gap
                GenericRoundButton {
                    id: disconnectButton
                    objectName: "disconnectButton"
                    textBtn: mainWindowSerialPort.text("disconnect")
                    onClicked: mainWindowSerialPort.disconnectLink()
                }
                GenericRoundButton {
                    id: connectButton
                    objectName: "connectButton"
                    textBtn: mainWindowSerialPort.text("connect")
                    isActive: true
                    onClicked: mainWindowSerialPort.connectLink()
                }
            }
        }
    }

    component FieldLabel: Text {
        textFormat: Text.PlainText
        color: StyleGlobalConsts.getTextSecondaryColor()
        font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
        font.family: mainWindowSerialPort.fontFamily
    }

    SerialPortAdvancedSettings {
        id: serialPortAdvancedSettings
    }

    ProgressBarCustom {
        id: progressBar
        objectName: "connectionProgress"
        width: StyleGlobalConsts.getRectWidth() * 0.8
        description: mainWindowSerialPort.text("paramDownload")
        primaryButtonTextValue: mainWindowSerialPort.text("cancel")
        updateInterval: 200
        updateProgress: function() { return MySerialPort.updateProgressBarValue() }
        callAfterComplete: function() { serialUpdateTimer.stop() }
        // Nothing to disconnect once the link is gone: the box just ends.
        cancelButton: function() {
            if (LinkLifetime.open)
                disconnectQuestion.show()
            else
                mainWindowSerialPort.endDownloadBox()
        }
    }

    MessageBox {
        id: disconnectQuestion
        objectName: "disconnectQuestion"
        // The question is the link's, not a vehicle's: a doubt or a change
        // of vehicle on the link leaves it asking, so the download box's
        // Cancel always leads to its answer.
        belongsToNoVehicle: true
        messageDescription: mainWindowSerialPort.text("disconnectConfirmation")
        messageDetails: mainWindowSerialPort.text("yes")
        onOkButtonClickSignal: {
            mainWindowSerialPort.releaseModals()
            MySerialPort.closeSerialPort(1)
            progressBar.end()
            hide()
        }
        onCancelButtonClickSignal: {
            mainWindowSerialPort.comp()
            hide()
        }
    }

    // Connect to another endpoint while a vehicle is on the held link: only
    // a click on Yes ends that link (the box rests on No; keys answer No or
    // nothing). A question about the link held when it was asked: gone with
    // that link.
    MessageBox {
        id: switchQuestion
        objectName: "switchLinkQuestion"
        belongsToNoVehicle: true
        plainDescription: true
        messageDetails: mainWindowSerialPort.text("yes")
        property var wanted: null
        LinkLifetime.onEnded: hide()
        onOkButtonClickSignal: {
            hide()
            var wanted = switchQuestion.wanted
            switchQuestion.wanted = null
            if (wanted !== null)
                mainWindowSerialPort.openEndpoint(wanted)
        }
        onCancelButtonClickSignal: {
            hide()
            switchQuestion.wanted = null
        }
    }

    MessageBox {
        id: portConnectedMessage
        objectName: "portConnectedMessage"
        onOkButtonClickSignal: {
            hide()
            if (!mainWindowSerialPort.firstUseSteps())
                mainWindowSerialPort.offerWizard()
        }
    }
    MessageBox {
        id: unableToConnectMessage
        objectName: "unableToConnectMessage"
        onOkButtonClickSignal: hide()
    }
    MessageBox {
        id: downloadCutMessage
        objectName: "downloadCutMessage"
        onOkButtonClickSignal: hide()
    }
    MessageBox {
        id: alreadyConnectedMessage
        objectName: "alreadyConnectedMessage"
        // A refused opening: there is no link of its own.
        belongsToNoVehicle: true
        onOkButtonClickSignal: {
            hide()
            if (typeof mainStackView !== "undefined" && mainStackView.depth > 1)
                mainStackView.pop()
        }
    }
    MessageBox {
        id: inputMessage
        objectName: "inputMessage"
        onOkButtonClickSignal: hide()
    }
    MessageBox {
        id: bluetoothStatusMessage
        objectName: "bluetoothStatusMessage"
        onOkButtonClickSignal: hide()
    }
    MessageBox {
        id: bluetoothErrorMessage
        objectName: "bluetoothErrorMessage"
        plainDescription: true
        onOkButtonClickSignal: hide()
    }
    MessageBox {
        id: ownershipMessage
        objectName: "ownershipMessage"
        onOkButtonClickSignal: hide()
    }
    MessageBox {
        id: registerMessage
        objectName: "registerMessage"
        // The drone's registration is the cloud's: it leads to the sign-in.
        belongsToNoVehicle: true
        onOkButtonClickSignal: {
            hide()
            mainWindowSerialPort.toLoginPage()
        }
    }
    // The outcome of the FRAM flash; after a success it asks whether to
    // reboot the vehicle, and only a Yes sends the reboot.
    MessageBox {
        id: framSuccessMessage
        objectName: "framSuccessMessage"
        messageTitle: mainWindowSerialPort.text("frmaFlashTitle")
        property bool flashed: false
        onOkButtonClickSignal: {
            hide()
            if (flashed) {
                flashed = false
                mainWindowSerialPort.rebootAfterFram()
            }
        }
        onCancelButtonClickSignal: {
            hide()
            flashed = false
        }
    }

    // What the vehicle answered to the reboot: said only once it answered.
    MessageBox {
        id: rebootOutcomeMessage
        objectName: "framRebootOutcomeMessage"
        messageTitle: mainWindowSerialPort.text("frmaFlashTitle")
        onOkButtonClickSignal: hide()
    }

    // The end of that one reboot, as the command path judged it.
    CommandOutcome {
        id: rebootOutcome
        onAccepted: mainWindowSerialPort.showRebootOutcome(mainWindowSerialPort.text("framRebootAccepted"))
        onRefused: mainWindowSerialPort.showRebootOutcome(mainWindowSerialPort.text("framRebootRefused").arg(message))
        onUnanswered: mainWindowSerialPort.showRebootOutcome(mainWindowSerialPort.text("framRebootNoAnswer"))
    }

    // FRAM flash after the backup firmware: the image is extracted, sent to
    // the SD card, and ten seconds later the vehicle is told to flash it;
    // its report ends the job, and a reboot follows only if the operator
    // says yes.
    Dialog {
        id: framDialog
        objectName: "framDialog"
        parent: Overlay.overlay
        // Above the place the root window keeps for its outcome line.
        topMargin: typeof mainWindowWithStackView !== "undefined" ? mainWindowWithStackView.dialogTopMargin : -1
        bottomMargin: typeof mainWindowWithStackView !== "undefined" ? mainWindowWithStackView.dialogBottomMargin : -1
        anchors.centerIn: parent
        modal: true
        // Escape is Cancel, and as Cancel only while no step runs; Start is
        // a click alone (its button takes no key).
        closePolicy: mainWindowSerialPort.framJob ? Popup.NoAutoClose : Popup.CloseOnEscape
        width: StyleGlobalConsts.getRectWidth() * 0.75
        padding: StyleGlobalConsts.defaultButtonHeight() * 0.6
        background: Rectangle {
            color: StyleGlobalConsts.dialogBackgroundColor()
            border.color: StyleGlobalConsts.getGenericBorderColor()
            radius: StyleGlobalConsts.defaultButtonRadius() * 2
        }
        contentItem: Column {
            spacing: mainWindowSerialPort.gap
            GenericRPAHeader {
                text: mainWindowSerialPort.text("frmaFlashTitle")
            }
            Text {
                width: parent.width
                text: mainWindowSerialPort.text("bckUpFlashFramMsg")
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                color: StyleGlobalConsts.getTextPrimaryColor()
                font.pixelSize: StyleGlobalConsts.getMessageBoxTextPixelSize()
                font.family: mainWindowSerialPort.fontFamily
            }
            // Whose FRAM it is, where its firmware went, and who is
            // connected: the FRAM is written only into the drone it came
            // from (the file manager refuses any other, in words).
            Text {
                objectName: "framDroneText"
                width: parent.width
                text: mainWindowSerialPort.text("framBackupOf")
                          .arg(mainWindowSerialPort.framBackupDrone).arg(mainWindowSerialPort.framBackupBoard)
                      + "\n" + mainWindowSerialPort.text("framConnectedDrone")
                          .arg(!MySerialPort.isPortOpen ? mainWindowSerialPort.text("framNoneConnected")
                               : MySerialPort.droneIdProperty !== "" ? MySerialPort.droneIdProperty
                               : mainWindowSerialPort.text("framDroneNotTold"))
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                color: StyleGlobalConsts.getTextPrimaryColor()
                font.pixelSize: StyleGlobalConsts.getMessageBoxTextPixelSize()
                font.family: mainWindowSerialPort.fontFamily
            }
            Row {
                anchors.right: parent.right
                spacing: mainWindowSerialPort.gap
                GenericBusyIndicator {
                    id: framBusy
                    running: mainWindowSerialPort.framJob
                    visible: running
                }
                // Not now: the backup's FRAM stays due, and is offered again
                // at the next connection.
                GenericRoundButton {
                    objectName: "framDeclineButton"
                    textBtn: mainWindowSerialPort.text("cancel")
                    enabled: !mainWindowSerialPort.framJob
                    onClicked: framDialog.close()
                }
                GenericRoundButton {
                    objectName: "framStartButton"
                    textBtn: mainWindowSerialPort.text("start")
                    isActive: true
                    enabled: !mainWindowSerialPort.framJob
                    onClicked: {
                        mainWindowSerialPort.framJob = true
                        mainWindowSerialPort.framFlashAsked = false
                        // The backup firmware the last flash wrote, for its own drone.
                        if (!FileManager.extractFlashedBackupFram())
                            mainWindowSerialPort.framFailed(undefined, "framNotWritten")
                    }
                }
            }
        }
    }

    Timer {
        id: framTimer
        interval: mainWindowSerialPort.framFlashDelayMs
        repeat: false
        onTriggered: {
            if (!FileManager.writeFramOnVehicle())
                mainWindowSerialPort.framFailed(undefined, "framWriteNotAsked")
        }
    }

    // The flash command's end, the outcome line's: written, refused, not
    // reported within the bound, or the link closed under it.
    Connections {
        target: AdvanceSetting
        function onFramFlashEnded(outcome, words, answer) {
            if (!mainWindowSerialPort.framJob)
                return
            if (outcome === CommandSender.Accepted)
                mainWindowSerialPort.framFlashed()
            else if (outcome === CommandSender.Refused)
                mainWindowSerialPort.framFailed(answer !== "" ? answer : words)
            else if (outcome === CommandSender.Unanswered)
                mainWindowSerialPort.framFailed(mainWindowSerialPort.text("framNoAnswer"))
            else
                mainWindowSerialPort.framVehicleEnded()
        }
        function onFramFlashLeft() {
            if (mainWindowSerialPort.framJob)
                mainWindowSerialPort.framFlashAsked = true
        }
    }

    Connections {
        target: MySerialPort
        function onShowMessageBoxToConnectSerialPort() {
            // A new connection: its boxes show once each, after the download.
            mainWindowSerialPort.connectedShown = false
            if (mainWindowSerialPort.inRootWindow())
                mainWindowWithStackView.holdModals(true)
            progressBar.start()
            mainWindowSerialPort.close()
        }
        function onParamDownloadCompleted() {
            mainWindowSerialPort.comp()
        }
        function onShowMessageBoxUnableToConnectSeralPort() {
            // A TCP open fails only after the progress has started.
            progressBar.end()
            // The text names the kind of link that failed, once in words and
            // once aloud.
            var key = mainWindowSerialPort.unableToConnectKeys[MySerialPort.linkKind()]
                    || "unableToConnectPort"
            AudioModule.speak(mainWindowSerialPort.text(key))
            mainWindowSerialPort.showMessage(unableToConnectMessage, key)
        }
        function onShowMessageBoxSerialPortAlreadyConnected() {
            mainWindowSerialPort.showMessage(alreadyConnectedMessage, "portAlreadyConnected")
            AudioModule.speak("Serial Port Already Connected")
        }
        function onCommLinkError() {
            mainWindowSerialPort.releaseModals()
            MySerialPort.setSerialPortParamFlag(0)
            MySerialPort.closeSerialPort(0)
            progressBar.end()
            AudioModule.speak("Communication Link Error")
        }
        // A link lost before the vehicle reported the FRAM written ends the
        // job with its failure, not with a busy indicator for good.
        function onVehicleLinkClosed() {
            // What ended the vehicle where the link manager knows it (another
            // vehicle took the link, it restarted): the link's end otherwise.
            if (mainWindowSerialPort.framJob)
                mainWindowSerialPort.framVehicleEnded()
        }
    }

    // The FRAM is in.
    function framFlashed() {
        framJob = false
        framFlashAsked = false
        framDialog.close()
        // The FRAM of the backup is in: the next flash is no backup.
        FirmwareUploader.setCheckBackupFirmware(false)
        framSuccessMessage.flashed = true
        framSuccessMessage.messageDescription = text("framFlashAskReboot")
        framSuccessMessage.messageDetails = text("yes")
        showInQueue(framSuccessMessage, true)
    }

    Connections {
        target: RestApiHelper
        function onDroneOwnershipCheckFailed() {
            MySerialPort.closeSerialPort(0)
            ownershipMessage.messageDescription = mainWindowSerialPort.text("droneOwnCheckFail")
            mainWindowSerialPort.showInQueue(ownershipMessage)
        }
        function onDroneAlreadyRegister() {
            AudioModule.speak("Drone Connected")
            mainWindowSerialPort.showConnected()
            DroneDetailsHelper.registerdrone()
            mainWindowSerialPort.close()
        }
        function onDroneNeedToRegister() {
            registerMessage.messageDescription = mainWindowSerialPort.text("registerDrone")
            mainWindowSerialPort.showInQueue(registerMessage)
        }
    }

    Connections {
        target: DroneDetailsHelper
        function onGetDroneStatus() {
            // A registered drone becomes the current one.
            if (DroneDetailsHelper.getDroneIDStatus())
                DroneDetailsHelper.setCurrentDroneID(MySerialPort.droneIdProperty)
        }
    }

    Connections {
        target: FileManager
        function onExtfImageExtracted(path) {
            if (!mainWindowSerialPort.framJob)
                return
            mainWindowSerialPort.framSending = true
            FileManager.sendFirmwareFRAMFiletoSD()
        }
        // The FRAM image reached the SD card: the vehicle may take it.
        function onFileUploadingDone() {
            if (!mainWindowSerialPort.framJob || !mainWindowSerialPort.framSending)
                return
            mainWindowSerialPort.framSending = false
            framTimer.restart()
        }
        // The send failed or was refused (a card that is full, the link
        // closed under it): the card may hold part of the file, the vehicle
        // is not told to write it.
        function onNakErrorReceived() {
            if (mainWindowSerialPort.framJob && mainWindowSerialPort.framSending)
                mainWindowSerialPort.framFailed(mainWindowSerialPort.text("framNotSent").arg(FileManager.getError()))
        }
        // The file on the SD card was proven this backup's FRAM and the
        // vehicle told to write it; or not proven, and the words say why.
        function onFramProofEnded(proven, words) {
            if (!mainWindowSerialPort.framJob)
                return
            // Proven, the request is on its way: asked once it left
            // (AdvanceSetting.framFlashLeft).
            if (!proven)
                mainWindowSerialPort.framFailed(words)
        }
    }

    // A refused or lost Bluetooth connection says why; Connect stays usable.
    Connections {
        target: BluetoothLink
        function onCommunicationError(title, error) {
            bluetoothErrorMessage.messageTitle = title
            bluetoothErrorMessage.messageDescription = error
            bluetoothErrorMessage.show()
            connectButton.setActive(true)
            disconnectButton.setActive(false)
        }
    }
}
