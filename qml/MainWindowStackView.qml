import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Window 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SettingsHandlerLib 1.0
import SerialPortLib 1.0
import UIUpdaterLib 1.0
import HandleMavlinkResponseLib 1.0
import BluetoothLinkLib 1.0
import AudioModuleLib 1.0
import RestApiHelperLib 1.0
import WriteEffectsLib 1.0
import LinkLifetimeLib 1.0
import "GCSLogin/Loginactivation"
import "Flyview"
import "Flyview/FlightFiguresState.js" as FlightFiguresState
import "Vizard"
import "Setup/FirmwareFlasher"
import "Setup/BootloaderUpdate"

ApplicationWindow {
    id: mainWindowWithStackView

    property int sequenceNumber: 0
    property string serialPortStatus: LocalStrings.getLocalTextValue("serialPortStatusdis")
    property string selectedTeam: " "
    property string selectedTeamName: " "
    property string serialPortStatusMonitor: serialPortStatus
    property bool enableMarovineServices: false
    property string name: ""
    property string skyholdDefaultFonts: skyholdFonts.defaultFontLoader.name
    property string nunitoFontApply: skyholdFonts.nunitoFontLoader.name
    property bool wizardMinEnable: false
    property bool wizardIsInProgress: false
    property bool isPaused: false
    property var completedTasks: []
    property int syncTimerCount: 0
    property var navBar: navBarObj
    property string vehicleSpeed: "0.0 " + SettingsHandler.currentSpeedUnit
    property string windSpeed: "0.0 " + SettingsHandler.currentSpeedUnit
    property string vehicalBatt: "0.0 V"
    property string battCurrent: "0.0 A"
    property int selectedInterface: 0
    property bool firmBootFlag: false
    property bool isFirmFlashFlag: false
    property string currentGPSSatStatus: ""
    property string currentBatteryStatus: ""
    property string currentModeStatus: ""
    property string currentBatteryInAmpereStatus: ""
    property string currentBatteryRemainStatus: ""
    property bool paramFileDwnldCheck: false
    property real currentConsumed: UIUpdater.sysBatteryRemaining
    // The configuration window's group list takes this share of the width
    // (the wizard's task panel stands over it).
    readonly property real sidePanelShare: 0.17

    signal sendPush()

    visible: true
    width: StyleGlobalConsts.windowWidth()
    height: StyleGlobalConsts.windowHeight()
    title: LocalStrings.getLocalTextValue("gcs_title")
           + (vehicleIdentifyingBanner.shown ? text("serialPortStatusIdentifying") : serialPortStatus)
    color: StyleGlobalConsts.getBackgroundPrimaryColor()
    font.family: skyholdDefaultFonts

    function getCurrentViewName() {
        return mainStackView.currentItem ? mainStackView.currentItem.objectName : ""
    }

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function showMessage(box, key) {
        box.messageDescription = text(key)
        box.show()
    }

    // Boxes that arrive together after a connection ("established", the
    // dashboard's compass question, the wizard's greeting) show one after
    // another: a box asked for while another of them is open waits its turn.
    // While the parameter download runs the queue is held, so that
    // "established" comes first.
    property var modalQueue: []
    property var modalOnView: null
    // The `ready` of the box on view, kept should it step aside.
    property var modalOnViewReady: null
    property bool modalsHeld: false

    // `first`: before the boxes already waiting (the outcome of what the
    // operator just did). Such a box does not wait behind a greeting on
    // view either: the greeting steps aside and comes back after it.
    // `ready`: a function that says whether the box may show now (the
    // greeting waits while a job of the link runs); it waits in its place.
    function showInTurn(box, opener, first, ready) {
        if (box === modalOnView && box.visible)
            return
        for (var i = 0; i < modalQueue.length; ++i) {
            if (modalQueue[i].box === box)
                return
        }
        var queue = modalQueue.slice()
        var entry = { box: box, opener: opener, ready: ready }
        if (first)
            queue.unshift(entry)
        else
            queue.push(entry)
        if (first && modalOnView && modalOnView.visible && stepsAside(modalOnView)) {
            var greeting = { box: modalOnView, opener: modalOnView.welcomePopshow,
                             ready: modalOnViewReady }
            queue.splice(1, 0, greeting)
            modalQueue = queue
            modalOnView.close()
            return
        }
        modalQueue = queue
        nextModal()
    }

    // The wizard's greeting gives way to the outcome of a job.
    function stepsAside(box) {
        return box === welcmPopup
    }

    // A box whose page goes away leaves the queue with it.
    function withdrawInTurn(box) {
        modalQueue = modalQueue.filter(function(e) { return e.box !== box })
    }

    function holdModals(held) {
        modalsHeld = held
        if (!held)
            nextModal()
    }

    function nextModal() {
        if (modalsHeld || (modalOnView && modalOnView.visible))
            return
        // A firmware dialog is a job of its own: the boxes of the link and
        // the wizard wait until it is closed.
        if (firmwareDialogOpen())
            return
        // A box whose page went away meanwhile has nothing more to say, and
        // one that could not open does not hold up the others.
        var queue = modalQueue.filter(function(e) { return e.box })
        var waiting = []
        modalOnView = null
        while (queue.length > 0 && modalOnView === null) {
            var entry = queue.shift()
            if (entry.ready && !entry.ready()) {
                waiting.push(entry)
                continue
            }
            if (entry.opener)
                entry.opener()
            else
                entry.box.open()
            if (entry.box.visible) {
                modalOnView = entry.box
                modalOnViewReady = entry.ready
            }
        }
        modalQueue = waiting.concat(queue)
    }

    function firmwareDialogOpen() {
        return firmwareUpgradeDialog.visible || firmwareUpgradeNoVerDialog.visible
    }

    // Every way a link is lost (closed, dropped, silent, Bluetooth gone)
    // says so in one box with one wording, in its turn among the others.
    function showLinkLost() {
        mainWndwMessageBox.messageDescription = text(MySerialPort.linkEndKey())
        showInTurn(mainWndwMessageBox, mainWndwMessageBox.show)
    }

    function refreshLinkStatus() {
        var open = MySerialPort.isSerialPortOpen() && MySerialPort.getSerialPortParamFlag()
        serialPortStatus = text(open ? "serialPortStatus" : "serialPortStatusdis")
        navBarObj.setConnectIcon(open ? "connect-icon.png" : "disconnect-icon.png")
        // Each value with its own unit; SYS_STATUS reports an unknown charge
        // as -1, read as 65535.
        currentBatteryInAmpereStatus = UIUpdater.batteryCurrent.toFixed(2) + " A"
        currentBatteryRemainStatus = currentConsumed >= 0 && currentConsumed <= 100 ? currentConsumed + " %" : "--"
        vehicalBatt = UIUpdater.getSystemBatteryVoltage().toFixed(2) + " V"
        navBarObj.liveDataUpdate()
    }

    SkyholdFonts {
        id: skyholdFonts
    }

    Connections {
        target: mainWindowWithStackView.modalOnView
        ignoreUnknownSignals: true
        function onClosed() {
            mainWindowWithStackView.modalOnView = null
            Qt.callLater(mainWindowWithStackView.nextModal)
        }
    }

    NavBar {
        id: navBarObj
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
    }

    VizardStatusPopup { id: wizardStatusObj }
    VizardPopup { id: vizPopupObj }
    ProfileDetails { id: profileDialog }
    WelcomePopup { id: welcmPopup }

    DashBoard {
        id: dashboardId
        visible: false
    }

    Timer {
        id: serialPortStatusMonitorTimer
        interval: 500
        repeat: true
        running: true
        onTriggered: mainWindowWithStackView.refreshLinkStatus()
    }

    // The boxes of a link already lost: they belong to no vehicle, and
    // their Ok leads to the connection page.
    MessageBox {
        id: serialPortDisconnectedMessage
        objectName: "serialPortDisconnectedMessage"
        belongsToNoVehicle: true
        messageDescription: mainWindowWithStackView.text("portDisconnected")
        onOkButtonClickSignal: {
            hide()
            serialPortDialog.showSerialPort()
        }
    }
    MessageBox {
        id: mainWndwMessageBox
        belongsToNoVehicle: true
        objectName: "linkLostMessage"
        visible: false
        // Ok only closes the box: a silent vehicle's link stays open, and
        // it begins anew when it answers. Connect is the operator's choice.
        onOkButtonClickSignal: hide()
    }
    MessageBox {
        id: sensorsStackViewDisconnectMessgebox
        objectName: "sensorsDisconnectedMessage"
        belongsToNoVehicle: true
        onOkButtonClickSignal: {
            hide()
            if (!mainWindowWithStackView.firmwareDialogOpen())
                serialPortDialog.showSerialPort()
        }
    }
    MessageBox {
        id: commLinkErrormessage
        objectName: "commLinkErrorMessage"
        belongsToNoVehicle: true
        messageDescription: mainWindowWithStackView.text("communicationLinkError")
        // Ok only closes the box: the link (to system 1 beside another
        // system, or still waiting) ends only on Disconnect or its own end;
        // one that carries only another system id was closed by the link
        // manager already.
        onOkButtonClickSignal: hide()
    }
    MessageBox {
        id: unableToFetchUserDetails
        messageDescription: mainWindowWithStackView.text("unableToFetchUserDetails")
        onOkButtonClickSignal: hide()
    }
    // The station's own question for a write it held back for want of the
    // operator's consent, whichever page or step made it: the effect named,
    // the vehicle's values at the question, and only a Yes sends it.
    MessageBox {
        id: writeConsentQuestion
        objectName: "writeConsentQuestion"
        plainDescription: true
        onOkButtonClickSignal: {
            hide()
            WriteEffects.sendHeld()
        }
        onCancelButtonClickSignal: {
            hide()
            WriteEffects.refuseHeld()
        }
        // Armed, disarmed or a held value written elsewhere while it was
        // open: its words say so, and nothing is sent.
        onQuestionEnded: WriteEffects.endHeld()
    }
    Connections {
        target: WriteEffects
        function onConsentWanted(question) {
            writeConsentQuestion.watchedNames = WriteEffects.heldNames()
            writeConsentQuestion.messageDescription = question
            writeConsentQuestion.messageDetails = mainWindowWithStackView.text("yes")
            writeConsentQuestion.show()
        }
    }
    // The station replaced a settings file the operator filled (another
    // build's, or one of another shape) at its start: said once, naming the
    // kept copy and what went back to its default.
    MessageBox {
        id: settingsReplacedMessage
        objectName: "settingsReplacedMessage"
        belongsToNoVehicle: true
        plainDescription: true
        messageTitle: mainWindowWithStackView.text("settingsReplacedTitle")
        onOkButtonClickSignal: hide()
    }
    Component.onCompleted: {
        var notice = SettingsHandler.takeReplacedNotice()
        if (notice === "")
            return
        settingsReplacedMessage.messageDescription = notice
        showInTurn(settingsReplacedMessage, settingsReplacedMessage.show)
    }

    MessageBox {
        id: generalGlobalMessageBox
        objectName: "generalGlobalMessageBox"
        messageDescription: ""
        plainDescription: true
        copyImgVisible: true
        onOkButtonClickSignal: hide()
    }

    // Errors of the cloud helper's jobs that no page waits for (a terrain
    // upload the vehicle's file transfer ended): in their turn, one box,
    // each error on a line of its own.
    MessageBox {
        id: operatorErrorMessage
        objectName: "operatorErrorMessage"
        messageDescription: ""
        plainDescription: true
        onOkButtonClickSignal: {
            hide()
            messageDescription = ""
        }
    }

    Connections {
        target: RestApiHelper
        function onShowErrorMessageBox(err) {
            var box = operatorErrorMessage
            box.messageDescription = box.messageDescription === "" ? err : box.messageDescription + "\n" + err
            mainWindowWithStackView.showInTurn(box, box.show)
        }
    }

    // The place kept at the window's foot for the outcome line and, beside
    // it, the notice of a vehicle in doubt: always there and always as high,
    // so an end or a notice that comes or goes never moves a page, a dialog
    // or a control under the operator's pointer; the pages end above it and
    // the dialogs keep above it (within the window, shortened if need be),
    // so neither covers a control or a title, and the bar's buttons
    // (Connect among them) stay free.
    readonly property real outcomeGap: StyleGlobalConsts.defaultButtonHeight() * 0.2
    readonly property real noticePlaceHeight: commandOutcomePopup.lineHeight + outcomeGap * 2
    // The line in the middle half of the window, the notice in the quarter
    // to its right: neither moves when the other comes.
    readonly property real outcomeWidth: width * 0.5

    CommandOutcomePopup {
        id: commandOutcomePopup
        maxWidth: mainWindowWithStackView.outcomeWidth
        top: outcomePlace.y + mainWindowWithStackView.outcomeGap
        x: Math.round((mainWindowWithStackView.width - width) / 2)
    }

    VehicleIdentifyingBanner {
        id: vehicleIdentifyingBanner
        maxWidth: (mainWindowWithStackView.width - mainWindowWithStackView.outcomeWidth) / 2
                  - mainWindowWithStackView.outcomeGap * 2
        placeHeight: commandOutcomePopup.lineHeight
        top: commandOutcomePopup.top
        x: Math.round(commandOutcomePopup.x + mainWindowWithStackView.outcomeWidth + mainWindowWithStackView.outcomeGap)
    }

    // The window's top and bottom margins of a dialog: above the place.
    readonly property real dialogTopMargin: 0
    readonly property real dialogBottomMargin: height - outcomePlace.y
    // The height a dialog has above the place, for one that would be taller.
    readonly property real dialogRoom: outcomePlace.y - outcomeGap
    // The window's own ground, not the page's, so the page visibly ends
    // above it.
    Rectangle {
        id: outcomePlace
        objectName: "outcomePlace"
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        height: mainWindowWithStackView.noticePlaceHeight
        color: StyleGlobalConsts.getBackgroundPrimaryColor()
    }

    FirmwareUpgrade {
        id: firmwareUpgradeDialog
        onClosed: Qt.callLater(mainWindowWithStackView.nextModal)
    }
    FlashFirmwareDialog {
        id: firmwareUpgradeNoVerDialog
        onClosed: Qt.callLater(mainWindowWithStackView.nextModal)
    }
    MyserilPort { id: serialPortDialog }

    Rectangle {
        id: stackViewRectangle
        anchors.top: navBarObj.visible ? navBarObj.bottom : parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: outcomePlace.top
        color: StyleGlobalConsts.getTransparentColor()

        StackView {
            id: mainStackView
            objectName: "mainStackView"

            // One login page for the whole run: it leaves the stack at login
            // but keeps its software-update dialog for the bar, and logout
            // brings the same page back.
            property Item login: LoginPage {
                onSendPush: {
                    mainStackView.replace(null, mainStackView.mainSensorStackView)
                    // Past the login the operator navigates with the bar.
                    navBarObj.visible = true
                }
            }
            property Component themeGeneralSettings: ThemeGeneralSettings {}
            property Component mainFlyviewStackView: Flyview {}
            property Component mainSensorStackView: RPAStackView {}
            property Component mainNotificationStackView: Notification {}
            property Component flightLogs: FlightLogs {}
            property Component flightStatusLogs: FlightStatusLogs {}

            anchors.fill: parent
            initialItem: login
            // The bar's subtitle belongs to the page that set it.
            onCurrentItemChanged: navBarObj.onUpdateNavBarSubTitle("")
        }
    }

    Connections {
        target: HandleMavlinkResponse
        function onFirmwareChecksum(msg) {
            var at = msg.indexOf(":")
            var head = (at < 0 ? msg : msg.substring(0, at)).trim().replace("failed", "verification failed")
            var tail = at < 0 ? "" : msg.substring(at + 1).trim()
            generalGlobalMessageBox.messageDescription = head + " :\n" + tail
            generalGlobalMessageBox.show()
        }
    }

    Connections {
        target: BluetoothLink
        function onDisconnected() {
            mainWindowWithStackView.holdModals(false)
            MySerialPort.resetGps()
            AudioModule.speak("Drone Disconnected")
            MySerialPort.setSerialPortParamFlag(false)
            mainWindowWithStackView.showLinkLost()
        }
    }

    Connections {
        target: MySerialPort
        // The kept figures were the closed link's vehicle's flight, also when
        // no fly view is open to hear the close.
        function onVehicleLinkClosed() {
            FlightFiguresState.shown = null
        }
        function onShowMessageBoxSerialPortDisconnected() {
            mainWindowWithStackView.holdModals(false)
            MySerialPort.resetGps()
            AudioModule.speak("Drone Disconnected")
            MySerialPort.setSerialPortParamFlag(false)
            mainWindowWithStackView.showLinkLost()
        }
        // The reboot took the link with it. The station's wait, its bound
        // and its outcome are said on the outcome line, never in a box:
        // Connect stays within reach while it waits.
        function onManualRebootSignal() {
            MySerialPort.resetGps()
            AudioModule.speak("Communication link not established. Please wait")
        }
        function onCommLostFromTransmitter() {
            if (!MySerialPort.getSerialPortParamFlag())
                return
            AudioModule.speak(mainWindowWithStackView.text(MySerialPort.linkEndKey()))
            mainWindowWithStackView.showLinkLost()
            mainWindowWithStackView.serialPortStatus = mainWindowWithStackView.text("serialPortStatusdis")
        }
        function onResendheartbeatSignal() {
            AudioModule.speak(mainWindowWithStackView.text("portConnected"))
            mainWindowWithStackView.serialPortStatus = mainWindowWithStackView.text("serialPortStatus")
            // The vehicle is back: a link-lost box not yet read has nothing
            // more to say.
            mainWindowWithStackView.withdrawInTurn(mainWndwMessageBox)
            if (mainWndwMessageBox.visible)
                mainWndwMessageBox.hide()
            // Its start is told as a fresh connection's (the download's
            // progress, then "established" in its turn), by the connection.
        }
        function onCommLinkError() {
            AudioModule.speak("Communication link error")
            commLinkErrormessage.messageDescription = mainWindowWithStackView.text("communicationLinkError")
            commLinkErrormessage.show()
        }
        // Heard, but another system id than the one served: named, not
        // taken for a broken link.
        function onOtherSystemOnLink(words) {
            commLinkErrormessage.messageDescription = words
            commLinkErrormessage.show()
        }
    }
}
