import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SkyholdLoginLib 1.0
import SettingsHandlerLib 1.0
import NetConnectivityLib 1.0
import GCSLogsLib 1.0
import DroneParamMonitorLib 1.0
import InstallerLauncherLib 1.0
import FirmwareUploaderLib 1.0
import "../../GenericComp"
import "../.."

// The first page of every run: the operator signs in to the maker's cloud,
// directly or, with two-factor sign-in on, through a one-time password. The
// form is refilled with the remembered user name (and the password where the
// system keyring holds it); nothing signs in by itself.
Rectangle {
    id: loginPage
    objectName: "LoginPage"
    color: StyleGlobalConsts.getBackgroundStackViewColor()

    // 1: the OEM tab, 0: the non-OEM one.
    property int oemFlag: 1
    property bool busy: false
    // Waiting for the account's phone hint before the two-step choice.
    property bool awaitingHint: false
    property string message: ""

    signal sendPush()

    readonly property string fontFamily: typeof mainWindowWithStackView !== "undefined"
                                         ? mainWindowWithStackView.skyholdDefaultFonts : ""

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function softUpdateSHOW() {
        softwareUpdateDialog.open()
    }

    function chooseTab(flag) {
        oemFlag = flag
        GCSLogs.setOEMFlag(flag)
    }

    function fail(key) {
        failWith(text(key))
    }

    // The sign-in ended in words the back end chose (why the cloud's answer
    // could not be used).
    function failWith(words) {
        busy = false
        awaitingHint = false
        message = words
    }

    // A sign-in step that got no usable answer: the reason when the back end
    // knows it (a closed port, no answer in time), the general words if not.
    function failUnreached() {
        var words = SkyholdLogin.lastLoginProblem()
        if (words === "")
            fail("noInternetConn")
        else
            failWith(words)
    }

    function userName() {
        return userNameField.text.trim()
    }

    function startLogin() {
        message = ""
        var user = userName()
        var password = passwordField.text
        if (user === "" || password === "") {
            fail("enterAllCredentials")
            return
        }
        if (!SkyholdLogin.isValid(user)) {
            fail("enterValidEmail")
            return
        }
        busy = true
        if (!NetConnectivity.checkConnectivity()) {
            failWith(NetConnectivity.unreachableWords())
            return
        }
        // The tracked parameters start from the template at every sign-in.
        DroneParamMonitor.readStaticParamJson()
        SkyholdLogin.setUserNme(user)
        if (oemFlag === 1)
            SkyholdLogin.setOemUserName(user)
        else
            SkyholdLogin.setNonOemUserName(user)
        SkyholdLogin.setLoginCredentials(user, password)
        if (SettingsHandler.getTwoFAFlag() === 1) {
            // A damaged setting keeps the one-time password, and says so.
            message = SettingsHandler.twoFactorProblem()
            awaitingHint = true
            SkyholdLogin.sendUserOTP(user, password)
        } else {
            SkyholdLogin.getMarovineUserLogin(user, password)
        }
    }

    function openTwoStep(withPhone) {
        awaitingHint = false
        busy = false
        twoStepPopup.userName = userName()
        twoStepPopup.password = passwordField.text
        twoStepPopup.phoneKnown = withPhone
        twoStepPopup.phoneDigits = withPhone ? SkyholdLogin.lastFourDigitPhone() : ""
        twoStepPopup.open()
    }

    function fillForm() {
        SkyholdLogin.loadLoginCredentials()
        userNameField.text = SkyholdLogin.getUserName()
        passwordField.text = SkyholdLogin.getPassword()
    }

    Component.onCompleted: {
        GCSLogs.setOEMFlag(oemFlag)
        fillForm()
    }

    // Shown again after a logout: the sign-in of before ends here.
    StackView.onActivating: {
        if (SkyholdLogin.isUserLogin()) {
            SkyholdLogin.removeMarovineLoginFile()
            SkyholdLogin.setUserLoginFlag(false)
        }
        busy = false
        message = ""
        fillForm()
    }

    Rectangle {
        id: card
        anchors.centerIn: parent
        width: StyleGlobalConsts.getRectWidth() * 0.75
        height: form.implicitHeight + StyleGlobalConsts.defaultButtonHeight() * 2
        radius: StyleGlobalConsts.defaultButtonRadius() * 2
        color: StyleGlobalConsts.dialogBackgroundColor()
        border.color: StyleGlobalConsts.getGenericBorderColor()

        Column {
            id: form
            anchors.centerIn: parent
            width: parent.width - StyleGlobalConsts.defaultButtonHeight() * 2
            spacing: StyleGlobalConsts.defaultButtonHeight() * 0.4

            GenericRPAHeader {
                objectName: "pageTitle"
                anchors.horizontalCenter: parent.horizontalCenter
                text: loginPage.text("gcs_title")
            }

            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: loginPage.text("loginTitle")
                textFormat: Text.PlainText
                color: StyleGlobalConsts.getTextSecondaryColor()
                font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
                font.family: loginPage.fontFamily
            }

            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: StyleGlobalConsts.defaultButtonRadius() * 2
                GenericRoundButton {
                    objectName: "oemTab"
                    textBtn: loginPage.text("oemTab")
                    isActive: loginPage.oemFlag === 1
                    width: form.width * 0.3
                    onClicked: loginPage.chooseTab(1)
                }
                GenericRoundButton {
                    objectName: "nonOemTab"
                    textBtn: loginPage.text("nonOemTab")
                    isActive: loginPage.oemFlag === 0
                    width: form.width * 0.3
                    onClicked: loginPage.chooseTab(0)
                }
            }

            GenericRectangle {
                id: userNameField
                objectName: "userNameField"
                width: parent.width
                textBoxwidth: parent.width
                titleText: loginPage.text("userNameTitle")
                allowValidation: false
                valid2: RegularExpressionValidator { regularExpression: /.*/ }
                field.inputMethodHints: Qt.ImhEmailCharactersOnly
                maximumLength: 254
                field.onAccepted: passwordField.field.forceActiveFocus()
            }

            GenericRectangle {
                id: passwordField
                objectName: "passwordField"
                width: parent.width
                textBoxwidth: parent.width
                titleText: loginPage.text("passwordTitle")
                allowValidation: false
                valid2: RegularExpressionValidator { regularExpression: /.*/ }
                field.inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                echoModeChange: SkyholdLogin.passwordState ? TextInput.Normal : TextInput.Password
                maximumLength: 128
                field.rightPadding: eyeButton.width + StyleGlobalConsts.defaultButtonRadius() * 3
                field.onAccepted: loginPage.startLogin()

                // Shows or hides the typed password.
                Text {
                    id: eyeButton
                    objectName: "eyeButton"
                    parent: passwordField.field
                    anchors.right: parent.right
                    anchors.rightMargin: StyleGlobalConsts.defaultButtonRadius() * 2
                    anchors.verticalCenter: parent.verticalCenter
                    text: SkyholdLogin.passwordState ? "\u25C9" : "\u25CE"
                    textFormat: Text.PlainText
                    color: StyleGlobalConsts.getThemeColor()
                    font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize() * 1.3
                    MouseArea {
                        anchors.fill: parent
                        anchors.margins: -StyleGlobalConsts.defaultButtonRadius()
                        cursorShape: Qt.PointingHandCursor
                        onClicked: SkyholdLogin.setPasswordState(!SkyholdLogin.passwordState)
                    }
                }
            }

            Text {
                objectName: "loginMessage"
                width: parent.width
                visible: text !== ""
                text: loginPage.message
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                color: StyleGlobalConsts.redColor()
                font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
                font.family: loginPage.fontFamily
            }

            Item {
                width: parent.width
                height: loginButton.height
                GenericRoundButton {
                    id: loginButton
                    objectName: "loginButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: form.width * 0.4
                    textBtn: loginPage.text("loginButton")
                    isActive: true
                    enabled: !loginPage.busy
                    onClicked: loginPage.startLogin()
                }
                GenericBusyIndicator {
                    objectName: "loginBusy"
                    anchors.left: loginButton.right
                    anchors.leftMargin: StyleGlobalConsts.defaultButtonRadius() * 3
                    anchors.verticalCenter: loginButton.verticalCenter
                    running: loginPage.busy
                    visible: running
                }
            }
        }
    }

    TwoStepVerificationPopup {
        id: twoStepPopup
        onOtpSent: {
            otpPage.userName = userName
            otpPage.password = password
            otpPage.sentOnMobile = onMobile
            otpPage.open()
        }
    }

    OTPVerify {
        id: otpPage
    }

    SoftwareUpdateDialog {
        id: softwareUpdateDialog
        onUpdateNow: {
            if (NetConnectivity.checkConnectivity()) {
                softwareUpdateDialog.downloadStarted()
                InstallerLauncher.startUpdateWorkflow()
            } else {
                loginPage.message = loginPage.text("noInternetConn")
                softwareUpdateDialog.downloadEnded(false, loginPage.text("noInternetConn"))
            }
        }
        onSkip: InstallerLauncher.incrementSkipCount()
    }

    // The installer starts only once its download checked out; the offer
    // says each end, with the reason of a failure.
    Connections {
        target: InstallerLauncher
        function onDownloadCompleted() {
            // A Windows installer is kept, not started, on other systems:
            // a download that did all it could is no failure.
            if (!InstallerLauncher.startsInstallers()) {
                softwareUpdateDialog.downloadEnded(true, loginPage.text("installerKeptNotStarted")
                                                             .arg(InstallerLauncher.installerPath()))
                return
            }
            softwareUpdateDialog.downloadEnded(true, loginPage.text("installerDownloaded"))
            InstallerLauncher.onInstallerReady()
        }
        function onProcessError(error) {
            loginPage.message = loginPage.text("installerFailed")
            softwareUpdateDialog.downloadEnded(false, loginPage.text("installerFailed") + ":\n" + error)
        }
    }

    Connections {
        target: SkyholdLogin
        function onLastDigitKey() {
            if (loginPage.awaitingHint)
                loginPage.openTwoStep(true)
        }
        function onNotLastdigitkey() {
            if (loginPage.awaitingHint)
                loginPage.openTwoStep(false)
        }
        function onInvalidUserLogin() {
            if (loginPage.awaitingHint)
                loginPage.fail("incorrctPassword")
        }
        function onIncorrectOemLogin() {
            loginPage.failUnreached()
        }
        function onLoginAnswerUnusable(words) {
            loginPage.failWith(words)
            otpPage.close()
        }
        function onOtpDataReady(data) {
            // The signals of one reply come together: when none of them
            // opened the two-step choice, the hint request failed.
            if (loginPage.awaitingHint && data === "failed")
                Qt.callLater(function() {
                    if (loginPage.awaitingHint)
                        loginPage.fail("otpFailed")
                })
        }
        function onUserDataRefused() {
            loginPage.fail("cloudSignInRefused")
            otpPage.close()
        }
        function onIncorrectLoginMessageBox() {
            loginPage.fail("incorrctPassword")
            otpPage.close()
        }
        function onUserDataFailed(status) {
            loginPage.fail("cloudServerFailed")
            otpPage.close()
        }
        function onLoginUnreachable() {
            loginPage.failUnreached()
            otpPage.close()
        }
        function onLoginSuccessSignal() {
            GCSLogs.startNewSession()
            loginPage.busy = false
            loginPage.message = ""
            otpPage.close()
            twoStepPopup.close()
            SkyholdLogin.setUserLoginFlag(true)
            loginPage.sendPush()
            // The station's own published versions: the reply runs the
            // update check, which offers a newer build.
            FirmwareUploader.getSoftwareVersions(0)
        }
        function onSoftwareUpdateReady() {
            loginPage.softUpdateSHOW()
        }
    }
}
