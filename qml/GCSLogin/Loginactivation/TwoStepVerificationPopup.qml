import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SkyholdLoginLib 1.0
import NetConnectivityLib 1.0
import "../../GenericComp"

// The second step of a two-factor sign-in: the operator picks where the
// one-time password goes (e-mail, or the mobile number whose last digits the
// service told), the network is probed, and the service sends the code.
Popup {
    id: twoStep
    objectName: "twoStepPopup"

    property string userName: ""
    property string password: ""
    property bool phoneKnown: true
    // The last digits of the account's phone as the service told them.
    property string phoneDigits: ""
    property bool onMobile: false
    property bool sending: false
    property string message: ""

    signal otpSent(string userName, string password, bool onMobile)

    readonly property string fontFamily: typeof mainWindowWithStackView !== "undefined"
                                         ? mainWindowWithStackView.skyholdDefaultFonts : ""

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function send() {
        message = ""
        if (!NetConnectivity.checkConnectivity()) {
            message = NetConnectivity.unreachableWords()
            return
        }
        sending = true
        SkyholdLogin.userOTPSend(userName, password, onMobile && phoneKnown)
    }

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
        message = ""
        sending = false
        onMobile = false
    }

    background: Rectangle {
        color: StyleGlobalConsts.dialogBackgroundColor()
        border.color: StyleGlobalConsts.getGenericBorderColor()
        radius: StyleGlobalConsts.defaultButtonRadius() * 2
    }

    contentItem: Column {
        spacing: StyleGlobalConsts.defaultButtonHeight() * 0.4

        GenericRPAHeader {
            objectName: "twoStepTitle"
            text: twoStep.text("twoStepTitle")
        }

        Text {
            width: parent.width
            text: twoStep.text("twoStepChoose")
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            color: StyleGlobalConsts.getTextPrimaryColor()
            font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
            font.family: twoStep.fontFamily
        }

        Row {
            spacing: StyleGlobalConsts.defaultButtonRadius() * 2
            GenericRoundButton {
                objectName: "otpByEmail"
                textBtn: twoStep.text("otpByEmail")
                isActive: !twoStep.onMobile
                onClicked: twoStep.onMobile = false
            }
            GenericRoundButton {
                objectName: "otpByMobile"
                visible: twoStep.phoneKnown
                textBtn: twoStep.text("otpByMobile") + twoStep.phoneDigits
                isActive: twoStep.onMobile
                onClicked: twoStep.onMobile = true
            }
        }

        Text {
            objectName: "twoStepMessage"
            width: parent.width
            visible: text !== ""
            text: twoStep.message
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            color: StyleGlobalConsts.redColor()
            font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
            font.family: twoStep.fontFamily
        }

        Row {
            anchors.right: parent.right
            spacing: StyleGlobalConsts.defaultButtonRadius() * 2
            GenericRoundButton {
                objectName: "twoStepCancel"
                textBtn: twoStep.text("cancel")
                onClicked: twoStep.close()
            }
            GenericRoundButton {
                objectName: "sendOtpButton"
                textBtn: twoStep.text("sendOtp")
                isActive: true
                enabled: !twoStep.sending
                onClicked: twoStep.send()
            }
        }
    }

    Connections {
        target: SkyholdLogin
        enabled: twoStep.sending
        function onUserOTPSuccess() {
            twoStep.sending = false
            twoStep.close()
            twoStep.otpSent(twoStep.userName, twoStep.password, twoStep.onMobile && twoStep.phoneKnown)
        }
        function onNotLastdigitkey() {
            // The service knows no phone for the account: e-mail only from now on.
            twoStep.phoneKnown = false
        }
        function onInvalidUserLogin() {
            twoStep.sending = false
            twoStep.message = twoStep.text("incorrctPassword")
        }
        function onIncorrectOemLogin() {
            twoStep.sending = false
            twoStep.message = twoStep.text("noInternetConn")
        }
        function onOtpDataReady(data) {
            if (data === "failed")
                Qt.callLater(function() {
                    if (twoStep.sending) {
                        twoStep.sending = false
                        twoStep.message = twoStep.text("otpFailed")
                    }
                })
        }
    }
}
