import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SettingsHandlerLib 1.0
import "../GenericComp"
import ".."

// The task panel beside the opened settings page: the task, its state and
// details, mark as completed, next, and the way back to the task list.
Popup {
    id: panel
    objectName: "vizardPanel"

    property string taskName: ""
    property string taskDetails: ""
    property bool taskCompleted: false
    property int taskIndex: 0
    property int taskCount: 0

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function tasks() {
        return wizardStatusObj
    }

    function fill(name, details, completed, index, count) {
        taskName = name
        taskDetails = details
        taskCompleted = completed
        taskIndex = index
        taskCount = count
        completedBox.checked = completed
    }

    function markCompleted() {
        if (taskCompleted)
            return
        var model = tasks().vizModel
        model.setProperty(taskIndex, "isCompleted", true)
        var done = mainWindowWithStackView.completedTasks.slice()
        done.push(taskIndex)
        mainWindowWithStackView.completedTasks = done
        taskCompleted = true
        if (taskIndex === taskCount - 1)
            completionMessage.show()
    }

    function next() {
        var model = tasks().vizModel
        if (taskIndex + 1 >= model.count)
            return
        model.setProperty(taskIndex + 1, "isEnable", true)
        var window = tasks().configWindow()
        tasks().vizardIndex = taskIndex + 1
        if (window)
            window.vizardCurrentIndex = taskIndex + 1
        var row = model.get(taskIndex + 1)
        fill(row.name, row.details, row.isCompleted, taskIndex + 1, model.count)
        updateNavbarModelOnButton()
        mainWindowWithStackView.navBar.navItemClicked(row.qmlUri)
    }

    function back() {
        if (taskIndex <= 0)
            return
        var model = tasks().vizModel
        var row = model.get(taskIndex - 1)
        tasks().vizardIndex = taskIndex - 1
        fill(row.name, row.details, row.isCompleted, taskIndex - 1, model.count)
        updateNavbarModelOnButton()
        mainWindowWithStackView.navBar.navItemClicked(row.qmlUri)
    }

    // The bar's tabs follow the task's group.
    function updateNavbarModelOnButton() {
        var window = tasks().configWindow()
        if (window)
            window.selectEntry(window[tasks().tasks[taskIndex][2]])
    }

    function showList() {
        close()
        tasks().showVizardStatus()
    }

    function complete() {
        var window = tasks().configWindow()
        if (window) {
            window.enableComponentsForWizard()
            window.vizardCurrentIndex = 0
        }
        close()
        tasks().resetVizModel()
        tasks().vizardIndex = 0
        mainWindowWithStackView.completedTasks = []
        mainWindowWithStackView.isPaused = false
        mainWindowWithStackView.wizardIsInProgress = false
        SettingsHandler.saveWizardState(0, [], false, false, tasks().runDrone)
        SettingsHandler.setSoftwareInitialSetupFlag(1)
    }

    // The panel stands at the foot of the configuration window's group list,
    // which rests while the wizard runs, so it covers none of the task's
    // page; its details scroll when the window is short.
    readonly property real edge: StyleGlobalConsts.defaultButtonHeight() * 0.2
    readonly property real sideWidth: parent ? parent.width * mainWindowWithStackView.sidePanelShare : 0

    parent: Overlay.overlay
    // Above the place the root window keeps for its outcome line.
    topMargin: typeof mainWindowWithStackView !== "undefined" ? mainWindowWithStackView.dialogTopMargin : -1
    bottomMargin: typeof mainWindowWithStackView !== "undefined" ? mainWindowWithStackView.dialogBottomMargin : -1
    x: edge
    y: parent ? parent.height - height - edge : 0
    modal: false
    closePolicy: Popup.NoAutoClose
    width: sideWidth - 2 * edge
    height: parent ? Math.min(implicitHeight, parent.height * 0.6) : implicitHeight
    padding: StyleGlobalConsts.defaultButtonHeight() * 0.3

    background: Rectangle {
        color: StyleGlobalConsts.dialogBackgroundColor()
        border.color: StyleGlobalConsts.getThemeColor()
        radius: StyleGlobalConsts.defaultButtonRadius() * 2
    }

    contentItem: Column {
        id: panelColumn
        spacing: StyleGlobalConsts.defaultButtonHeight() * 0.2

        Row {
            id: titleRow
            width: panel.availableWidth
            spacing: StyleGlobalConsts.defaultButtonRadius() * 2
            Text {
                id: backIcon
                objectName: "wizardBack"
                text: "\u2190"
                color: StyleGlobalConsts.getTextPrimaryColor()
                font.pixelSize: StyleGlobalConsts.getNavbarHeadingPixelSize()
                MouseArea { anchors.fill: parent; onClicked: panel.back() }
            }
            GenericRPAHeader {
                objectName: "wizardTaskName"
                width: titleRow.width - backIcon.width - listIcon.width - titleRow.spacing * 2
                text: panel.taskName
                wrapMode: Text.WordWrap
                elide: Text.ElideNone
            }
            Text {
                id: listIcon
                objectName: "wizardShowList"
                text: "\u2630"
                color: StyleGlobalConsts.getTextPrimaryColor()
                font.pixelSize: StyleGlobalConsts.getNavbarHeadingPixelSize()
                MouseArea { anchors.fill: parent; onClicked: panel.showList() }
            }
        }
        Rectangle {
            id: statusBadge
            objectName: "wizardTaskStatus"
            property string statusText: panel.taskCompleted ? panel.text("wizardCompleted") : panel.text("wizardInProgress")
            width: statusLabel.implicitWidth + StyleGlobalConsts.defaultButtonRadius() * 4
            height: statusLabel.implicitHeight + StyleGlobalConsts.defaultButtonRadius() * 2
            radius: StyleGlobalConsts.defaultButtonRadius()
            color: panel.taskCompleted ? "#CFE9D0" : "#EDE9CE"
            Text {
                id: statusLabel
                anchors.centerIn: parent
                text: parent.statusText
                textFormat: Text.PlainText
                color: panel.taskCompleted ? "#19BD0B" : "#E5B700"
                font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
                font.bold: true
            }
        }
        Flickable {
            id: detailsView
            objectName: "wizardTaskDetailsView"
            width: panel.availableWidth
            // What is left of the panel's height once the rest has its room.
            height: Math.max(0, Math.min(details.implicitHeight,
                                         panel.availableHeight - titleRow.height - statusBadge.height
                                         - actions.height - panelColumn.spacing * 3))
            contentHeight: details.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: detailsView.contentHeight > detailsView.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded }
            Text {
                id: details
                objectName: "wizardTaskDetails"
                width: detailsView.width
                text: panel.taskDetails
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                color: StyleGlobalConsts.getTextSecondaryColor()
                font.pixelSize: StyleGlobalConsts.getSmallLabelPixelSize()
            }
        }
        // Mark as completed, and in its place once done, Next.
        Item {
            id: actions
            width: panel.availableWidth
            height: Math.max(completedBox.implicitHeight, nextButton.implicitHeight)
            GCSCheckbox {
                id: completedBox
                objectName: "wizardMarkCompleted"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                visible: !panel.taskCompleted
                text: panel.text("markAsCompleted")
                onToggled: if (checked) panel.markCompleted()
            }
            GenericRoundButton {
                id: nextButton
                objectName: "wizardNext"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: panel.taskCompleted && panel.taskIndex + 1 < panel.taskCount
                textBtn: panel.text("next")
                isActive: true
                onClicked: panel.next()
            }
        }
    }

    MessageBox {
        id: completionMessage
        objectName: "wizardCompletedMessage"
        // The wizard's record in the station's settings, no vehicle.
        belongsToNoVehicle: true
        messageDescription: panel.text("wizardCompletedMsg")
        onOkButtonClickSignal: {
            hide()
            panel.complete()
        }
    }
}
