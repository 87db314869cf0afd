import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SkyholdLoginLib 1.0
import NetConnectivityLib 1.0
import "../../GenericComp"

// The one-time password the service sent: the operator types it, the
// service checks it, and a right code signs the operator in. A countdown
// from the service's own time left says when a new code may be asked for.
Popup {
    id: otpVerify
    objectName: "otpVerifyPopup"

    property string userName: ""
    property string password: ""
    property bool sentOnMobile: false
    property int secondsLeft: 0
    property bool awaitingTime: false
    property bool verifying: false
    property string message: ""
    property bool messageIsError: false

    readonly property string fontFamily: typeof mainWindowWithStackView !== "undefined"
                                         ? mainWindowWithStackView.skyholdDefaultFonts : ""

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function say(key, isError) {
        sayWords(text(key), isError)
    }

    function sayWords(words, isError) {
        message = words
        messageIsError = isError
    }

    function twoDigits(n) {
        return (n < 10 ? "0" : "") + n
    }

    function countdownText() {
        return text("resendOtpIn") + twoDigits(Math.floor(secondsLeft / 60)) + ":" + twoDigits(secondsLeft % 60)
                + text("otpMin")
    }

    // "mm:ss" from the service, or -1.
    function secondsOf(value) {
        var m = /^(\d+):([0-5]\d)$/.exec(value)
        return m ? parseInt(m[1], 10) * 60 + parseInt(m[2], 10) : -1
    }

    function askTime() {
        awaitingTime = true
        SkyholdLogin.getOTPTimeRemaining(userName)
    }

    function verify() {
        var code = codeField.text.trim()
        if (code === "") {
            say("enterAllCredentials", true)
            return
        }
        if (!NetConnectivity.checkConnectivity()) {
            sayWords(NetConnectivity.unreachableWords(), true)
            return
        }
        verifying = true
        SkyholdLogin.verifyUserLoginOTP(code, userName, password)
    }

    function resend() {
        if (!NetConnectivity.checkConnectivity()) {
            sayWords(NetConnectivity.unreachableWords(), true)
            return
        }
        codeField.text = ""
        resending = true
        SkyholdLogin.userOTPSend(userName, password, sentOnMobile)
    }

    property bool resending: false

    parent: Overlay.overlay
    // Above the place the root window keeps for its outcome line.
    topMargin: typeof mainWindowWithStackView !== "undefined" ? mainWindowWithStackView.dialogTopMargin : -1
    bottomMargin: typeof mainWindowWithStackView !== "undefined" ? mainWindowWithStackView.dialogBottomMargin : -1
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.CloseOnEscape
    width: StyleGlobalConsts.getRectWidth() * 0.7
    padding: StyleGlobalConsts.defaultButtonHeight() * 0.8

    onOpened: {
        codeField.text = ""
        verifying = false
        resending = false
        secondsLeft = 0
        say(sentOnMobile ? "otpsentMobile" : "otpsentEmail", false)
        askTime()
        codeField.field.forceActiveFocus()
    }
    onClosed: {
        countdown.stop()
        awaitingTime = false
    }

    background: Rectangle {
        color: StyleGlobalConsts.dialogBackgroundColor()
        border.color: StyleGlobalConsts.getGenericBorderColor()
        radius: StyleGlobalConsts.defaultButtonRadius() * 2
    }

    Timer {
        id: countdown
        interval: 1000
        repeat: true
        onTriggered: {
            otpVerify.secondsLeft = Math.max(0, otpVerify.secondsLeft - 1)
            if (otpVerify.secondsLeft === 0)
                stop()
        }
    }

    contentItem: Column {
        spacing: StyleGlobalConsts.defaultButtonHeight() * 0.4

        GenericRPAHeader {
            text: otpVerify.text("otpVerifyTitle")
        }

        Text {
            objectName: "otpMessage"
            width: parent.width
            visible: text !== ""
            text: otpVerify.message
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            color: otpVerify.messageIsError ? StyleGlobalConsts.redColor() : StyleGlobalConsts.getTextPrimaryColor()
            font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
            font.family: otpVerify.fontFamily
        }

        GenericRectangle {
            id: codeField
            objectName: "otpField"
            width: parent.width
            textBoxwidth: parent.width
            titleText: otpVerify.text("otpCodeTitle")
            allowValidation: true
            valid1: RegularExpressionValidator { regularExpression: /[0-9]{0,8}/ }
            maximumLength: 8
            field.onAccepted: otpVerify.verify()
        }

        Row {
            width: parent.width
            spacing: StyleGlobalConsts.defaultButtonRadius() * 2
            Text {
                objectName: "countdownText"
                anchors.verticalCenter: parent.verticalCenter
                visible: otpVerify.secondsLeft > 0
                text: otpVerify.countdownText()
                textFormat: Text.PlainText
                color: StyleGlobalConsts.getTextSecondaryColor()
                font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
                font.family: otpVerify.fontFamily
            }
            GenericRoundButton {
                objectName: "resendButton"
                visible: otpVerify.secondsLeft === 0
                enabled: !otpVerify.resending && !otpVerify.awaitingTime
                textBtn: otpVerify.text("resendOtp")
                onClicked: otpVerify.resend()
            }
        }

        Row {
            anchors.right: parent.right
            spacing: StyleGlobalConsts.defaultButtonRadius() * 2
            GenericRoundButton {
                objectName: "otpCancel"
                textBtn: otpVerify.text("cancel")
                onClicked: otpVerify.close()
            }
            GenericRoundButton {
                objectName: "verifyButton"
                textBtn: otpVerify.text("verify")
                isActive: true
                enabled: !otpVerify.verifying
                onClicked: otpVerify.verify()
            }
        }
    }

    Connections {
        target: SkyholdLogin
        enabled: otpVerify.opened
        function onOtpDataReady(data) {
            if (!otpVerify.awaitingTime)
                return
            otpVerify.awaitingTime = false
            var seconds = otpVerify.secondsOf(data)
            otpVerify.secondsLeft = Math.max(0, seconds)
            if (otpVerify.secondsLeft > 0)
                countdown.restart()
        }
        function onUserOTPSuccess() {
            if (!otpVerify.resending)
                return
            otpVerify.resending = false
            otpVerify.say(otpVerify.sentOnMobile ? "otpsentMobile" : "otpsentEmail", false)
            otpVerify.askTime()
        }
        function onOtpVerifySucc() {
            otpVerify.verifying = false
            otpVerify.say("otpSucc", false)
            SkyholdLogin.getMarovineUserLogin(otpVerify.userName, otpVerify.password)
        }
        function onOtpExpired() {
            otpVerify.verifying = false
            otpVerify.say("expiredOTP", true)
        }
        function onInvalidUserOTP() {
            otpVerify.verifying = false
            otpVerify.say("inValOTP", true)
        }
        function onFailedLogin() {
            otpVerify.verifying = false
            otpVerify.say("otpFailed", true)
        }
        function onInvalidUserLoginOTP() {
            otpVerify.awaitingTime = false
            otpVerify.say("incorrctPassword", true)
        }
        function onNotLastdigitkey() {
            // A resent code whose reply names no phone went by e-mail.
            otpVerify.sentOnMobile = false
        }
    }
}
