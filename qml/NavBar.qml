import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import MainWindowGlobalContextLib 1.0
import SettingsHandlerLib 1.0
import SerialPortLib 1.0
import LinkLifetimeLib 1.0
import UIUpdaterLib 1.0
import DroneParamMonitorLib 1.0
import GCSLogsLib 1.0

Rectangle {
    id: root

    property string header: ""
    property string navBarHeader: ""
    property string navBarSubHeader: ""
    property var updateNavBar
    property bool marovineLoginStatus: false
    property string currentPlanName: ""
    property string speedUnit: SettingsHandler.currentSpeedUnit
    property real vehicleSpeed: 0
    property real vehicalBatt: 0
    property real battCurrent: 0
    property real tabWeight: StyleGlobalConsts.defaultButtonWidth() * 0.85
    property real navTitleTopMargin: StyleGlobalConsts.defaultButtonHeight() * 0.25
    // The page list of the configuration window's current group (entries
    // with `name` and `qmlUri`), shown as tabs; navSelectedIndex is lit.
    property var modelData: []
    property int navSelectedIndex: 0

    signal onClickedNotification()
    signal clickedMenu()
    signal navItemClicked(string qmlUri)

    z: 200
    visible: false
    // The action band, and below it the configuration window's tabs when it is on view.
    readonly property real bandHeight: StyleGlobalConsts.defaultButtonHeight() * 1.9
    readonly property real tabHeight: StyleGlobalConsts.defaultButtonHeight() * 0.9
    height: bandHeight + (tabsShown && modelData && modelData.length > 0 ? tabHeight : 0)
    color: StyleGlobalConsts.getBackgroundNavbarColor()

    readonly property string fontFamily: typeof mainWindowWithStackView !== "undefined"
                                         ? mainWindowWithStackView.skyholdDefaultFonts : ""

    // Caption key of each action; the model keeps the action names the
    // handlers switch on.
    readonly property var actionTextKeys: ({
        "SWUpdate": "",
        "Wizard": "wizard",
        "Connect": "connect",
        "Flyview": "flyview",
        "RPAConfig": "rPAConfig",
        "Notification": "notification",
        "Profile": "profile"
    })

    ListModel {
        id: navBarActions
        ListElement { name: "SWUpdate"; picture: "updateClockwise.png"; enabled: true; visible: false }
        ListElement { name: "Wizard"; picture: "vizIcn.png"; enabled: true; visible: true }
        ListElement { name: "Connect"; picture: "disconnect-icon.png"; enabled: true; visible: true }
        ListElement { name: "Flyview"; picture: "flyView1.png"; enabled: true; visible: true }
        ListElement { name: "RPAConfig"; picture: "Configuration.png"; enabled: true; visible: false }
        ListElement { name: "Notification"; picture: "droneLog.png"; enabled: true; visible: true }
        ListElement { name: "Profile"; picture: "profileImg.png"; enabled: true; visible: true }
    }

    function actionIndex(name) {
        for (var i = 0; i < navBarActions.count; ++i) {
            if (navBarActions.get(i).name === name)
                return i
        }
        return -1
    }

    function setActionProperty(name, property, value) {
        var i = actionIndex(name)
        if (i >= 0)
            navBarActions.setProperty(i, property, value)
    }

    function linkOpen() {
        return MySerialPort.isSerialPortOpen()
    }

    function disableNavBarForWizard() {
        for (var i = 0; i < navBarActions.count; ++i)
            navBarActions.setProperty(i, "enabled", false)
    }

    function enableNavBarForWizard() {
        for (var i = 0; i < navBarActions.count; ++i)
            navBarActions.setProperty(i, "enabled", true)
    }

    function setConnectIcon(icnPath) {
        setActionProperty("Connect", "picture", icnPath)
    }

    function setNavbarElementVisible() {
        liveValues.visible = false
    }

    function setNavbarElementVisibleTrue() {
        liveValues.visible = true
    }

    function dashboardPushNavbar() {
        setActionProperty("RPAConfig", "visible", true)
    }

    function swUpdateVisible() {
        setActionProperty("SWUpdate", "visible", true)
    }

    function swUpdateDisable() {
        setActionProperty("SWUpdate", "visible", false)
    }

    function liveDataUpdate() {
        currentField.valueText = mainWindowWithStackView.currentBatteryInAmpereStatus
        voltageField.valueText = mainWindowWithStackView.vehicalBatt
    }

    function onUpdateBatteryValue() {
        vehicleSpeed = UIUpdater.getVFRGroundSpeedValue()
        vehicalBatt = UIUpdater.getSystemBatteryVoltage()
        battCurrent = UIUpdater.getBatteryCurrentValue()
        speedField.valueText = vehicleSpeed.toFixed(1) + " " + speedUnit
        voltageField.valueText = vehicalBatt.toFixed(1) + " V"
        currentField.valueText = battCurrent.toFixed(1) + " A"
    }

    function onUpdateNavBar(title) {
        navBarHeader = title
    }

    function onUpdateNavBarSubTitle(subTitle) {
        navBarSubHeader = subTitle
    }

    // Sign-out asks first; its Ok runs the session's uploads (logOutMessagebox).
    function askToSignOut() {
        logOutMessagebox.show()
    }

    function handAction(action) {
        switch (action) {
        case "Notification":
            notifiDialog.open()
            onClickedNotification()
            break
        case "RPAConfig":
            if (UIUpdater.getFlightArmedDisArmedStatus() === "ARMED") {
                onArmedMessagebox.show()
            } else if (linkOpen()) {
                // The configuration window sits at the bottom of the stack
                // after login; uncover it rather than stacking a second one.
                mainStackView.pop(null)
                if (mainWindowWithStackView.getCurrentViewName() !== LocalStrings.getLocalTextValue("rPAStackView"))
                    mainStackView.replace(null, mainStackView.mainSensorStackView)
            } else {
                serialPortNotConnectedMessage.show()
            }
            break
        case "Connect":
            if (linkOpen())
                disconnectConfirmationMessagebox.show()
            else
                serialPortDialog.showSerialPort()
            break
        case "Flyview":
            if (linkOpen()) {
                // A second click must not stack a second fly view.
                if (mainWindowWithStackView.getCurrentViewName() !== "Flyview")
                    mainStackView.push(mainStackView.mainFlyviewStackView)
                header = LocalStrings.getLocalTextValue("navbarFLyViewTitle")
            } else {
                serialPortNotConnectedMessage.show()
            }
            break
        case "Profile":
            // Looking at the profile sends nothing: the drone's files go up
            // at sign-out (and at exit), not each time the profile opens.
            profileDialog.open()
            break
        case "Wizard":
            if (!linkOpen())
                serialPortNotConnectedMessage.show()
            else if (mainWindowWithStackView.isPaused && wizardStatusObj.runIsTheVehicles())
                wizardStatusObj.showVizardStatus()
            else
                welcmPopup.welcomePopshow()
            break
        case "SWUpdate":
            mainStackView.login.softUpdateSHOW()
            break
        }
        clickedMenu()
    }

    Item {
        id: topBand
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: root.bandHeight
    }

    Column {
        id: titles
        anchors.left: parent.left
        anchors.leftMargin: StyleGlobalConsts.defaultButtonHeight() * 0.6
        anchors.verticalCenter: topBand.verticalCenter
        width: parent.width * 0.3

        Text {
            objectName: "navBarTitle"
            width: parent.width
            text: root.header !== "" ? root.header
                                     : (root.navBarHeader !== "" ? root.navBarHeader
                                                                 : LocalStrings.getLocalTextValue("navbarRPAConfTitle"))
            textFormat: Text.PlainText
            color: StyleGlobalConsts.getTitleThemeColor()
            font.pixelSize: StyleGlobalConsts.getNavbarHeadingPixelSize()
            font.family: root.fontFamily
            font.bold: true
            elide: Text.ElideRight
        }
        Text {
            objectName: "navBarSubTitle"
            width: parent.width
            text: root.navBarSubHeader !== "" ? root.navBarSubHeader
                                              : LocalStrings.getLocalTextValue("navbarRPAConfSubTitle")
            textFormat: Text.PlainText
            color: StyleGlobalConsts.getTextSecondaryColor()
            font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
            font.family: root.fontFamily
            elide: Text.ElideRight
        }
    }

    // Tabs are the configuration window's: shown only while it is on view.
    readonly property bool tabsShown: typeof mainStackView !== "undefined" && mainStackView.currentItem !== null
                                      && mainStackView.currentItem.objectName === LocalStrings.getLocalTextValue("rPAStackView")

    function selectTab(index) {
        if (!modelData || index < 0 || index >= modelData.length)
            return
        navSelectedIndex = index
        navItemClicked(modelData[index].qmlUri)
    }

    Row {
        id: tabRow
        objectName: "navTabs"
        visible: root.tabsShown
        anchors.left: parent.left
        anchors.leftMargin: StyleGlobalConsts.defaultButtonHeight() * 0.4
        anchors.right: parent.right
        anchors.top: topBand.bottom
        anchors.bottom: parent.bottom
        clip: true

        Repeater {
            model: root.modelData
            delegate: Rectangle {
                objectName: "navTab_" + index
                property string tabName: modelData.name
                property bool selected: index === root.navSelectedIndex
                // As wide as the caption wants, but all tabs within the row.
                width: Math.min(Math.max(root.tabWeight, tabText.implicitWidth + StyleGlobalConsts.defaultButtonHeight() * 0.6),
                                tabRow.width / Math.max(1, root.modelData.length))
                height: tabRow.height
                color: tabArea.containsMouse ? StyleGlobalConsts.stackViewHovrColor()
                                             : StyleGlobalConsts.getTransparentColor()
                Text {
                    id: tabText
                    anchors.centerIn: parent
                    text: modelData.name
                    textFormat: Text.PlainText
                    color: parent.selected ? StyleGlobalConsts.getRPATextHighlightedColor()
                                           : StyleGlobalConsts.getRPATextColor()
                    font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
                    font.family: root.fontFamily
                    font.bold: parent.selected
                    width: Math.min(implicitWidth, parent.width - 4)
                    elide: Text.ElideRight
                }
                Rectangle {
                    visible: parent.selected
                    anchors.bottom: parent.bottom
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: tabText.implicitWidth
                    height: 3
                    color: StyleGlobalConsts.getRPATextHighlightedColor()
                }
                MouseArea {
                    id: tabArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.selectTab(index)
                }
            }
        }
    }

    Row {
        id: liveValues
        visible: false
        anchors.right: actionRow.left
        anchors.rightMargin: StyleGlobalConsts.defaultButtonHeight() * 0.6
        anchors.verticalCenter: topBand.verticalCenter
        spacing: StyleGlobalConsts.defaultButtonHeight() * 0.4

        component LiveValue: Row {
            property alias picture: icon.source
            property alias valueText: value.text
            spacing: StyleGlobalConsts.defaultButtonHeight() * 0.15
            Image {
                id: icon
                height: StyleGlobalConsts.defaultButtonHeight() * 0.6
                width: height
                fillMode: Image.PreserveAspectFit
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                id: value
                textFormat: Text.PlainText
                color: StyleGlobalConsts.getTextPrimaryColor()
                font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
                font.family: root.fontFamily
                anchors.verticalCenter: parent.verticalCenter
            }
        }

        LiveValue { id: currentField; picture: StyleGlobalConsts.getThemeAssetPath() + "ampere.png" }
        LiveValue { id: voltageField; picture: StyleGlobalConsts.getThemeAssetPath() + "battery.png" }
        LiveValue { id: speedField; picture: StyleGlobalConsts.getThemeAssetPath() + "speed.png" }
    }

    Row {
        id: actionRow
        anchors.right: parent.right
        anchors.rightMargin: StyleGlobalConsts.defaultButtonHeight() * 0.4
        anchors.top: topBand.top
        anchors.bottom: topBand.bottom

        Repeater {
            id: actionRepeater
            model: navBarActions

            delegate: Rectangle {
                objectName: "navAction_" + model.name
                property string actionName: model.name
                property string caption: root.actionTextKeys[model.name]
                                         ? LocalStrings.getLocalTextValue(root.actionTextKeys[model.name]) : ""
                width: root.tabWeight
                height: actionRow.height
                enabled: model.enabled
                visible: model.visible
                opacity: enabled ? 1.0 : 0.4
                color: actionArea.containsMouse ? StyleGlobalConsts.stackViewHovrColor()
                                                : StyleGlobalConsts.getTransparentColor()

                Column {
                    anchors.centerIn: parent
                    spacing: StyleGlobalConsts.defaultButtonHeight() * 0.08

                    Image {
                        anchors.horizontalCenter: parent.horizontalCenter
                        height: root.bandHeight * 0.42
                        width: height
                        fillMode: Image.PreserveAspectFit
                        source: StyleGlobalConsts.getThemeAssetPath() + model.picture
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: caption
                        textFormat: Text.PlainText
                        color: StyleGlobalConsts.getRPATextColor()
                        font.pixelSize: StyleGlobalConsts.getTinyLabelPixelSize() + 2
                        font.family: root.fontFamily
                    }
                }

                MouseArea {
                    id: actionArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.handAction(model.name)
                }
            }
        }
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: StyleGlobalConsts.navStrokColor()
    }

    Notification {
        id: notifiDialog
    }

    MessageBox {
        id: messageBox
        onOkButtonClickSignal: hide()
    }
    MessageBox {
        id: drawPlanFirstMessage
        messageDescription: LocalStrings.getLocalTextValue("drawPlanFirst")
        onOkButtonClickSignal: hide()
    }
    MessageBox {
        id: serialPortNotConnectedMessage
        objectName: "serialPortNotConnectedMessage"
        onlyWithoutLink: true
        messageDescription: LocalStrings.getLocalTextValue("deviceNotConnectedMsg")
        messageDetails: LocalStrings.getLocalTextValue("yes")
        onOkButtonClickSignal: {
            hide()
            serialPortDialog.showSerialPort()
        }
        onCancelButtonClickSignal: hide()
    }
    MessageBox {
        id: serialDisconnectedMessage
        messageDescription: LocalStrings.getLocalTextValue("portDisconnected")
        onOkButtonClickSignal: hide()
    }
    // An upload run that failed or was refused says so, wherever it started.
    // The uploads run in the background at every link change: their word
    // must not hold the operator's hands (no modal box over a connection).
    MessageBox {
        id: uploadOutcomeMessage
        objectName: "uploadOutcomeMessage"
        modal: false
        plainDescription: true
        onOkButtonClickSignal: hide()
    }
    Connections {
        target: GCSLogs
        function onUploadsEnded(outcome, succeeded) {
            if (succeeded)
                return
            uploadOutcomeMessage.messageDescription = outcome
            uploadOutcomeMessage.show()
        }
    }
    MessageBox {
        id: logOutMessagebox
        objectName: "logOutMessagebox"
        // Signing out: the station's records and the cloud, no vehicle.
        belongsToNoVehicle: true
        messageDescription: LocalStrings.getLocalTextValue("loginExit")
        messageDetails: LocalStrings.getLocalTextValue("yes")
        onOkButtonClickSignal: {
            DroneParamMonitor.updateParamIntoList()
            GCSLogs.logsTrackingapiCall(MySerialPort.droneIdProperty)
            hide()
            // The login page left the stack when the operator logged in.
            mainStackView.replace(null, mainStackView.login)
            root.visible = false
        }
        onCancelButtonClickSignal: hide()
    }
    MessageBox {
        id: disconnectConfirmationMessagebox
        objectName: "disconnectConfirmationMessagebox"
        messageDescription: LocalStrings.getLocalTextValue("disconnectConfirmation")
        messageDetails: LocalStrings.getLocalTextValue("yes")
        // A question about the link open when it was asked: gone with that
        // link, so its Yes never closes the next vehicle's.
        LinkLifetime.onEnded: hide()
        onOkButtonClickSignal: {
            hide()
            SettingsHandler.setSerialCloseFlag(true)
            // The slot takes whether to tell of the closed link; called
            // without it, QML refused the call and the link stayed open.
            MySerialPort.closeSerialPort(1)
        }
        onCancelButtonClickSignal: hide()
    }
    MessageBox {
        id: onArmedMessagebox
        messageDescription: LocalStrings.getLocalTextValue("armedWarning")
        onOkButtonClickSignal: hide()
    }
}
