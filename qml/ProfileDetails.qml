import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import SkyholdLoginLib 1.0
import GCSLogsLib 1.0
import "GenericComp"

// Who is signed in: the user name of the account kind the operator chose on
// the login page, and whether the sign-in holds (a sign-in the cloud refused
// or let expire reads as signed out and asks for a new one).
Popup {
    id: profile
    objectName: "profileDetails"

    property string userName: ""
    property bool oem: true
    property bool signedIn: false
    property bool refused: false

    readonly property string fontFamily: typeof mainWindowWithStackView !== "undefined"
                                         ? mainWindowWithStackView.skyholdDefaultFonts : ""

    function text(key) {
        return LocalStrings.getLocalTextValue(key)
    }

    function openThemePage() {
        close()
        if (mainWindowWithStackView.getCurrentViewName() !== "ThemeGeneralSettings")
            mainStackView.push(mainStackView.themeGeneralSettings)
    }

    function signOut() {
        close()
        mainWindowWithStackView.navBar.askToSignOut()
    }

    parent: Overlay.overlay
    // Above the place the root window keeps for its outcome line.
    topMargin: typeof mainWindowWithStackView !== "undefined" ? mainWindowWithStackView.dialogTopMargin : -1
    bottomMargin: typeof mainWindowWithStackView !== "undefined" ? mainWindowWithStackView.dialogBottomMargin : -1
    anchors.centerIn: parent
    modal: true
    width: StyleGlobalConsts.getRectWidth() * 0.7
    padding: StyleGlobalConsts.defaultButtonHeight() * 0.8

    onAboutToShow: {
        oem = GCSLogs.getOEMFlag() === 1
        userName = oem ? SkyholdLogin.getOemUserName() : SkyholdLogin.getNonOemUserName()
        signedIn = SkyholdLogin.isUserLogin()
        refused = SkyholdLogin.signInRefused
    }

    Connections {
        target: SkyholdLogin
        function onSignInRefusedChanged() {
            profile.signedIn = SkyholdLogin.isUserLogin()
            profile.refused = SkyholdLogin.signInRefused
        }
    }

    background: Rectangle {
        color: StyleGlobalConsts.dialogBackgroundColor()
        border.color: StyleGlobalConsts.getGenericBorderColor()
        radius: StyleGlobalConsts.defaultButtonRadius() * 2
    }

    contentItem: Column {
        spacing: StyleGlobalConsts.defaultButtonHeight() * 0.4

        GenericRPAHeader {
            objectName: "pageTitle"
            text: profile.text("profile")
        }

        Repeater {
            model: [
                { key: "profileUserName", value: profile.userName, name: "profileUserName" },
                { key: "profileAccount", value: profile.text(profile.oem ? "oemTab" : "nonOemTab"), name: "profileAccount" },
                { key: "", value: profile.text(profile.signedIn ? "profileSignedIn"
                                                  : profile.refused ? "profileSignInRefused" : "profileSignedOut"),
                  name: "profileState" }
            ]
            delegate: Row {
                width: parent.width
                spacing: StyleGlobalConsts.defaultButtonRadius() * 3
                Text {
                    width: parent.width * 0.3
                    text: modelData.key === "" ? "" : profile.text(modelData.key)
                    textFormat: Text.PlainText
                    color: StyleGlobalConsts.getTextSecondaryColor()
                    font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
                    font.family: profile.fontFamily
                }
                Text {
                    objectName: modelData.name
                    width: parent.width * 0.65
                    text: modelData.value
                    textFormat: Text.PlainText
                    // The state may be a sentence; a name is one line.
                    wrapMode: modelData.name === "profileState" ? Text.WordWrap : Text.NoWrap
                    elide: Text.ElideRight
                    color: StyleGlobalConsts.getTextPrimaryColor()
                    font.pixelSize: StyleGlobalConsts.getTextEditLabelPixelSize()
                    font.family: profile.fontFamily
                }
            }
        }

        Row {
            anchors.right: parent.right
            spacing: StyleGlobalConsts.defaultButtonRadius() * 3
            GenericRoundButton {
                objectName: "profileTheme"
                textBtn: profile.text("themeLabel")
                onClicked: profile.openThemePage()
            }
            GenericRoundButton {
                objectName: "profileSignOut"
                textBtn: profile.text("signOut")
                onClicked: profile.signOut()
            }
            GenericRoundButton {
                objectName: "profileClose"
                textBtn: profile.text("close")
                isActive: true
                onClicked: profile.close()
            }
        }
    }
}
