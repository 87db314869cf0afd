import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SettingsHandlerLib 1.0
import SerialPortLib 1.0
import SensorComponentControllerLib 1.0
import ReadDatabaseLib 1.0
import AirFrameLib 1.0
import NetConnectivityLib 1.0
import GCSLogsLib 1.0
import RPASearchModelLib 1.0
import DroneParamMonitorLib 1.0
import "GenericComp"
import "Vizard"
import WriteEffectsLib 1.0

// The configuration window: six groups whose pages the navigation bar shows
// as tabs, a keyword search over the pages with the recent choices, quick
// suggestions, and a page stack that holds one page at a time.
Rectangle {
    id: settingsWindow
    objectName: LocalStrings.getLocalTextValue("rPAStackView")

    property real buttonHW: StyleGlobalConsts.defaultButtonHeight()
    property real startViewOptionCount: 27
    property int frameClassIndex: 0
    property bool setupSelectFlag: true
    property bool calibrationSelectFlag: true
    property bool hardwareSetupFlag: true
    property bool droneOperSelectFlag: true
    property bool advanceConfigSelectFlag: true
    property bool informationSupportFlag: true
    property int vizardCurrentIndex: 0
    property string currentLblname: ""
    property int currBitrate: 0
    property int newBitrate: 0
    property real obsDistance: MySerialPort.obsDist
    property bool rngFNDFlag1: false
    property bool rngFNDFlag2: false
    property bool rngFNDFlag3: false
    property real previousIndexMain: 0

    // The group on view and the one to go back to when the operator
    // declines to connect.
    property int selectedGroup: 0
    // While the wizard runs, the groups, the search and the suggestions rest.
    property bool wizardLock: false
    // The search's result and suggestion lists are open.
    property bool resultsShown: false
    property bool suggestionsShown: false
    // The page path on view (as the tables give it).
    property string currentPage: ""

    // Entries of the group pages that other documents select: group key and
    // tab index in that group's page list.
    readonly property var optionFirmwareUpgradeIndex: ({ group: "setup", tab: 0 })
    readonly property var optionAirframeSettingsIndex: ({ group: "base", tab: 0 })
    readonly property var optionSensorCalibrationIndex: ({ group: "base", tab: 2 })
    readonly property var optionRCCalibrationIndex: ({ group: "base", tab: 3 })
    readonly property var optionMotorCalibrationIndex: ({ group: "base", tab: 4 })
    readonly property var optionESCCalibrationIndex: ({ group: "base", tab: 5 })
    readonly property var optionProtectIndex: ({ group: "advance", tab: 0 })
    readonly property var optionGeofenceIndex: ({ group: "advance", tab: 1 })
    readonly property var optionPumpIndex: ({ group: "advance", tab: 2 })
    readonly property var optionExternalIndex: ({ group: "advance", tab: 4 })

    // Groups: text key, picture, first page, whether the link is needed.
    readonly property var groups: [
        { key: "dashboard", picture: "assets/dashboard.png", page: "DashBoard.qml", needsLink: false },
        { key: "setup", picture: "/assets/bootLoader.png", page: "Setup/FirmwareFlasher/FimwareSetup.qml", needsLink: true },
        { key: "base", picture: "/assets/airFrame.png", page: "Base/AirFrame/AirFrameTabbar.qml", needsLink: true },
        { key: "advance", picture: "/assets/sensors.png", page: "qrc:/Safety/ProtectSetup.qml", needsLink: true },
        { key: "allParametrs", picture: "/assets/allParam.png", page: "qrc:/AdvancedParameters/AdvancedImportExport.qml", needsLink: true },
        { key: "infoSupport", picture: "/assets/DroneDetailsImg.png", page: "qrc:/DroneDetailWin.qml", needsLink: false }
    ]

    // Page lists the navigation bar shows as tabs: text key and page path.
    readonly property var pageLists: ({
        "dashboard": [["dashboard", "DashBoard.qml"]],
        "setup": [["fmwr", "Setup/FirmwareFlasher/FimwareSetup.qml"],
                  ["bootloader", "Setup/BootloaderUpdate/BootloaderSetup.qml"]],
        "base": [["frame", "Base/AirFrame/AirFrameTabbar.qml"],
                 ["hardware", "qrc:/Base/AirFrame/HardwareDetails.qml"],
                 ["sensor", "Base/Sensors/SensorCalibration.qml"],
                 ["rc", "Base/RcCalibration/RcCalibrationSetup.qml"],
                 ["motorCal", "Base/MotorTestFail/MotorTabbar.qml"],
                 ["escCalib", "qrc:/Base/MotorTestFail/EscCalibration.qml"]],
        "advance": [["protect", "qrc:/Safety/ProtectSetup.qml"],
                    ["geofenceLabel", "qrc:/Safety/GeoFence.qml"],
                    ["pump", "SprayingConfiguration/SprayingPumpConfiguration.qml"],
                    ["advGains", "Tunning/TuningSetup.qml"],
                    ["externals", "ExternalSensors/SummeryES.qml"],
                    ["other", "AdSafety/OtherParams.qml"]],
        "allParametrs": [["addParameters", "qrc:/AdvancedParameters/AdvancedImportExport.qml"],
                         ["droneParams", "qrc:/Setup/FirmwareFlasher/DroneParamList.qml"],
                         ["paramResetTab", "qrc:/AdvancedParameters/ResetParameter.qml"]],
        "infoSupport": [["droneDetails", "qrc:/DroneDetailWin.qml"],
                        ["logAnalyz", "LogAnalyzer/LogAnalysisWin.qml"],
                        ["help", "qrc:/HelpSession/HelpTabbar.qml"]]
    })

    // Quick suggestions: caption, page, whether the link is needed.
    readonly property var suggestions: [
        ["Frame", "Base/AirFrame/AirFrameTabbar.qml", true],
        ["Tuning", "Tunning/TuningSetup.qml", true],
        ["Protect", "qrc:/Safety/ProtectSetup.qml", true],
        ["Pump", "SprayingConfiguration/SprayingPumpConfiguration.qml", true],
        ["Geofence", "Safety/GeoFence.qml", true],
        ["External", "ExternalSensors/SummeryES.qml", true],
        ["Firmware", "Setup/FirmwareFlasher/FimwareSetup.qml", false],
        ["Sensors", "Base/Sensors/SensorCalibration.qml", true],
        ["RC Calibration", "Base/RcCalibration/RcCalibrationSetup.qml", true],
        ["Motor Calibration", "Base/MotorTestFail/MotorTabbar.qml", true],
        ["Speed", "AdSafety/OtherParams.qml", true],
        ["Drone Details", "qrc:/DroneDetailWin.qml", false],
        ["Help", "qrc:/HelpSession/HelpTabbar.qml", false],
        ["ESC Calibration", "Base/MotorTestFail/EscCalibration.qml", true],
        ["Log Analyser", "LogAnalyzer/LogAnalysisWin.qml", false]
    ]

    // Search results that open without a link.
    readonly property var linkFreeResults: ["Help", "Log Analyser", "Drone Details"]

    signal showVizardStatusPopup()
    signal isSettingCompleted()
    signal modelClickedName(string name, string details, bool completed, int index, int count)
    signal sendPushMyserial()
    signal lblSearch()

    color: StyleGlobalConsts.getBackgroundStackViewColor()
    focus: true

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function navBar() {
        return mainWindowWithStackView.navBar
    }

    function linkOpen() {
        return MySerialPort.isSerialPortOpen()
    }

    function groupIndex(key) {
        for (var i = 0; i < groups.length; ++i) {
            if (groups[i].key === key)
                return i
        }
        return -1
    }

    // The page list of a group as the bar's tabs want it.
    function tabsOf(key) {
        var list = pageLists[key] || []
        var tabs = []
        for (var i = 0; i < list.length; ++i)
            tabs.push({ name: text(list[i][0]), qmlUri: list[i][1] })
        return tabs
    }

    function hideSearchLists() {
        searchField.text = ""
        searchField.focus = false
        resultsShown = false
        suggestionsShown = false
    }

    // The parameter history records what changed each time the operator
    // moves between pages, so a change made on one page shows (with the
    // value before it) on the next. Without a drone id there is no history
    // to keep it in.
    function recordParameterChanges() {
        if (!MySerialPort.droneIdProperty)
            return
        DroneParamMonitor.readDroneParamfromJson()
        DroneParamMonitor.updateParamIntoList()
    }

    // One page at a time: the page on view goes at once. properties: the
    // page's own, set when it is made (optional).
    function openPage(path, properties) {
        hideSearchLists()
        recordParameterChanges()
        // A page that has a subtitle sets it when it is made.
        navBar().onUpdateNavBarSubTitle("")
        currentPage = path
        stack.replace(null, Qt.resolvedUrl(path), properties || {}, StackView.Immediate)
    }

    function handTabs(key, tab) {
        var tabs = tabsOf(key)
        // The same list again keeps the bar's tabs as they are.
        if (JSON.stringify(tabs) !== JSON.stringify(navBar().modelData))
            navBar().modelData = tabs
        navBar().navSelectedIndex = tab
    }

    // Selects a group and a tab of it without opening a page (the caller
    // opens it through the bar).
    function selectEntry(option) {
        var i = groupIndex(option.group)
        previousIndexMain = selectedGroup
        selectedGroup = i
        handTabs(option.group, option.tab)
    }

    function askToConnect() {
        connectQuestion.messageDescription = text("confgConnectMsg")
        connectQuestion.messageDetails = text("yes")
        connectQuestion.show()
    }

    function chooseGroup(index) {
        hideSearchLists()
        var group = groups[index]
        previousIndexMain = selectedGroup
        if (group.key === "setup" && NetConnectivity.checkConnectivity()
                && !mainWindowWithStackView.paramFileDwnldCheck)
            GCSLogs.downloadTrackingFile()
        // The group lights only with its page: while the question (or the
        // connection page it leads to) is up, the page on view keeps its own.
        if (group.needsLink && !linkOpen()) {
            askToConnect()
            return
        }
        selectedGroup = index
        openPage(group.page)
        handTabs(group.key, 0)
    }

    // A page of the index, a suggestion or a wizard task: the link rule, then
    // the page with its group's tabs when it belongs to one.
    function openWithRule(path, needsLink, properties) {
        if (needsLink && !linkOpen()) {
            previousIndexMain = selectedGroup
            askToConnect()
            return false
        }
        selectGroupOfPage(path)
        openPage(path, properties)
        return true
    }

    function samePage(a, b) {
        return a.replace(/^qrc:\//, "") === b.replace(/^qrc:\//, "")
    }

    function selectGroupOfPage(path) {
        for (var g = 0; g < groups.length; ++g) {
            var list = pageLists[groups[g].key]
            for (var t = 0; t < list.length; ++t) {
                if (samePage(list[t][1], path)) {
                    selectedGroup = g
                    handTabs(groups[g].key, t)
                    return
                }
            }
        }
    }

    // A parameter opens the parameter list searched for its name; it is the
    // vehicle's, so it is not kept among the recent pages.
    function chooseResult(name, path, parameter) {
        if (parameter) {
            openWithRule(path, true, { searchText: name })
            return
        }
        RPASearchModel.storeSearchHistory(name, path)
        openWithRule(path, linkFreeResults.indexOf(name) < 0)
    }

    function chooseSuggestion(index) {
        openWithRule(suggestions[index][1], suggestions[index][2])
    }

    function searchChanged() {
        if (!searchField.activeFocus && searchField.text === "")
            return
        suggestionsShown = searchField.text === ""
        RPASearchModel.clearSearchLbl()
        if (searchField.text === "")
            RPASearchModel.loadLastSearches()
        else {
            RPASearchModel.searchRPALbl(searchField.text)
            RPASearchModel.addParameterResults(searchField.text, MySerialPort.reportedParamNames())
        }
        resultsShown = true
        lblSearch()
    }

    // Each return to the window: title, frame class, and with a link the
    // dashboard and its tab. Right after sign-in (an empty stack) the
    // dashboard shows too, as the bar's tabs say, link or not.
    function refreshOnFocus() {
        navBar().header = ""
        navBar().onUpdateNavBar(text("navbarRPAConfTitle"))
        readData.readFromDatabase("FRAME_CLASS")
        frameClassIndex = readData.getParamValue()
        if ((linkOpen() || stack.depth === 0) && !wizardLock) {
            stack.clear(StackView.Immediate)
            selectedGroup = 0
            openPage("DashBoard.qml")
            handTabs("dashboard", 0)
        }
    }

    function disableComponentsForWizard() {
        wizardLock = true
        navBar().disableNavBarForWizard()
    }

    function enableComponentsForWizard() {
        wizardLock = false
        navBar().enableNavBarForWizard()
    }

    function openEnterprisePage() {
        Qt.openUrlExternally(SettingsHandler.enterprisePageUrl())
    }

    onShowVizardStatusPopup: vizP.open()
    onModelClickedName: vizP.fill(name, details, completed, index, count)
    StackView.onActivated: refreshOnFocus()
    Component.onCompleted: {
        navBar().dashboardPushNavbar()
        refreshOnFocus()
    }

    SensorComponentController { id: contoller }

    ReadDatabase { id: readData }
    AirFrame { id: hiddenAirFrame }
    WelcomePopup { id: welcomeP }
    VizardPopup { id: vizP }

    Connections {
        target: mainWindowWithStackView.navBar
        function onNavItemClicked(qmlUri) {
            settingsWindow.openPage(qmlUri)
        }
    }

    MessageBox {
        id: obsMessage
        objectName: "obsMessage"
        messageDescription: settingsWindow.text("obstacleDataMissing")
        onOkButtonClickSignal: {
            hide()
            // The box asks for the reboot in words: its Ok is the consent.
            WriteEffects.consentCommand(246) // MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN
            contoller.rebootVehicle()
        }
    }

    MessageBox {
        id: connectQuestion
        objectName: "configConnectQuestion"
        onlyWithoutLink: true
        onOkButtonClickSignal: {
            hide()
            serialPortDialog.showSerialPort()
        }
        onCancelButtonClickSignal: {
            hide()
            settingsWindow.selectedGroup = settingsWindow.previousIndexMain
        }
    }

    Rectangle {
        id: sidePanel
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: parent.width * mainWindowWithStackView.sidePanelShare
        color: StyleGlobalConsts.getBackgroundSecondaryColor()
        enabled: !settingsWindow.wizardLock
        opacity: enabled ? 1.0 : 0.5

        TextField {
            id: searchField
            objectName: "searchField"
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: settingsWindow.buttonHW * 0.3
            height: settingsWindow.buttonHW
            placeholderText: settingsWindow.text("searchAnyParameters")
            placeholderTextColor: StyleGlobalConsts.getTextSecondaryColor()
            color: StyleGlobalConsts.getTextPrimaryColor()
            font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
            font.family: typeof mainWindowWithStackView !== "undefined" ? mainWindowWithStackView.skyholdDefaultFonts : ""
            selectByMouse: true
            background: Rectangle {
                radius: StyleGlobalConsts.defaultButtonRadius()
                color: StyleGlobalConsts.dialogBackgroundColor()
                border.color: searchField.activeFocus ? StyleGlobalConsts.getThemeColor()
                                                      : StyleGlobalConsts.getGenericBorderColor()
            }
            onTextChanged: settingsWindow.searchChanged()
            onActiveFocusChanged: if (activeFocus && text === "") settingsWindow.searchChanged()
        }

        ListView {
            id: groupList
            objectName: "groupList"
            anchors.top: searchField.bottom
            anchors.topMargin: settingsWindow.buttonHW * 0.3
            anchors.left: parent.left
            anchors.right: parent.right
            height: contentHeight
            interactive: false
            model: settingsWindow.groups
            delegate: Rectangle {
                objectName: "group_" + modelData.key
                property bool selected: index === settingsWindow.selectedGroup
                width: groupList.width
                height: settingsWindow.buttonHW * 1.1
                color: selected ? StyleGlobalConsts.stackViewHovrColor()
                                : (groupArea.containsMouse ? StyleGlobalConsts.compsHovrColor()
                                                           : StyleGlobalConsts.getTransparentColor())
                Rectangle {
                    visible: parent.selected
                    width: 4
                    height: parent.height
                    color: StyleGlobalConsts.getThemeColor()
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.left: parent.left
                    anchors.leftMargin: settingsWindow.buttonHW * 0.5
                    text: settingsWindow.text(modelData.key)
                    textFormat: Text.PlainText
                    color: parent.selected ? StyleGlobalConsts.getRPATextHighlightedColor()
                                           : StyleGlobalConsts.getRPATextColor()
                    font.pixelSize: StyleGlobalConsts.getRPASettingsLabelPixelSize()
                    font.bold: parent.selected
                }
                MouseArea {
                    id: groupArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: settingsWindow.chooseGroup(index)
                }
            }
        }

        Text {
            id: enterpriseLink
            objectName: "enterpriseLink"
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.margins: settingsWindow.buttonHW * 0.5
            text: settingsWindow.text("enterpriseLink")
            textFormat: Text.PlainText
            color: StyleGlobalConsts.getThemeColor()
            font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
            font.underline: true
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: settingsWindow.openEnterprisePage()
            }
        }

        // Results and recent choices, then the suggestions, over the groups.
        Rectangle {
            id: searchPopup
            anchors.top: searchField.bottom
            anchors.left: searchField.left
            anchors.right: searchField.right
            height: Math.min(searchColumn.height, sidePanel.height * 0.8)
            visible: settingsWindow.resultsShown || settingsWindow.suggestionsShown
            z: 10
            color: StyleGlobalConsts.dialogBackgroundColor()
            border.color: StyleGlobalConsts.getGenericBorderColor()
            radius: StyleGlobalConsts.defaultButtonRadius()
            clip: true

            Column {
                id: searchColumn
                width: parent.width

                Column {
                    id: searchResults
                    objectName: "searchResults"
                    property alias count: resultRepeater.count
                    function itemAtIndex(i) { return resultRepeater.itemAt(i) }
                    visible: settingsWindow.resultsShown
                    width: parent.width
                    Repeater {
                        id: resultRepeater
                        model: RPASearchModel
                        delegate: Rectangle {
                            objectName: "searchResult_" + index
                            property string name: SearchLbl
                            property string path: SearchLblPath
                            property bool parameter: SearchParam
                            width: searchResults.width
                            height: settingsWindow.buttonHW * 0.8
                            color: resultArea.containsMouse ? StyleGlobalConsts.compsHovrColor()
                                                            : StyleGlobalConsts.getTransparentColor()
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                anchors.left: parent.left
                                anchors.leftMargin: settingsWindow.buttonHW * 0.3
                                text: SearchLbl
                                textFormat: Text.PlainText
                                color: StyleGlobalConsts.getTextPrimaryColor()
                                font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
                            }
                            Text {
                                objectName: "resultKind"
                                visible: parent.parameter
                                anchors.verticalCenter: parent.verticalCenter
                                anchors.right: parent.right
                                anchors.rightMargin: settingsWindow.buttonHW * 0.3
                                text: settingsWindow.text("searchParamKind")
                                textFormat: Text.PlainText
                                color: StyleGlobalConsts.getTextSecondaryColor()
                                font.pixelSize: StyleGlobalConsts.getTinyLabelPixelSize()
                            }
                            MouseArea {
                                id: resultArea
                                anchors.fill: parent
                                hoverEnabled: true
                                onClicked: settingsWindow.chooseResult(SearchLbl, SearchLblPath, SearchParam)
                            }
                        }
                    }
                    Text {
                        objectName: "searchNoMatch"
                        visible: resultRepeater.count === 0 && searchField.text !== ""
                        width: parent.width
                        leftPadding: settingsWindow.buttonHW * 0.3
                        topPadding: settingsWindow.buttonHW * 0.15
                        bottomPadding: settingsWindow.buttonHW * 0.15
                        wrapMode: Text.Wrap
                        text: settingsWindow.text("searchNoMatch")
                        textFormat: Text.PlainText
                        color: StyleGlobalConsts.getTextSecondaryColor()
                        font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
                    }
                }

                Column {
                    id: suggestionList
                    objectName: "suggestionList"
                    property alias count: suggestionRepeater.count
                    function itemAtIndex(i) { return suggestionRepeater.itemAt(i) }
                    visible: settingsWindow.suggestionsShown
                    width: parent.width
                    Text {
                        leftPadding: settingsWindow.buttonHW * 0.3
                        topPadding: settingsWindow.buttonHW * 0.15
                        text: settingsWindow.text("searchSuggestions")
                        textFormat: Text.PlainText
                        color: StyleGlobalConsts.getTextSecondaryColor()
                        font.pixelSize: StyleGlobalConsts.getTinyLabelPixelSize()
                    }
                    Repeater {
                        id: suggestionRepeater
                        model: settingsWindow.suggestions
                        delegate: Rectangle {
                            objectName: "suggestion_" + index
                            width: suggestionList.width
                            height: settingsWindow.buttonHW * 0.7
                            color: suggestionArea.containsMouse ? StyleGlobalConsts.compsHovrColor()
                                                                : StyleGlobalConsts.getTransparentColor()
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                anchors.left: parent.left
                                anchors.leftMargin: settingsWindow.buttonHW * 0.3
                                text: modelData[0]
                                textFormat: Text.PlainText
                                color: StyleGlobalConsts.getRPATextColor()
                                font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
                            }
                            MouseArea {
                                id: suggestionArea
                                anchors.fill: parent
                                hoverEnabled: true
                                onClicked: settingsWindow.chooseSuggestion(index)
                            }
                        }
                    }
                }
            }
        }
    }

    StackView {
        id: stack
        objectName: "configStack"
        anchors.left: sidePanel.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        clip: true
    }
}
