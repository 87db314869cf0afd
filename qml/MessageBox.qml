import QtQuick 2.15
import QtQuick.Controls 2.15
import LocalStringsLib 1.0
import StyleGlobalConstsLib 1.0
import LinkLifetimeLib 1.0

// The one message box of the station. A box opened while a vehicle link is
// up belongs to that link, whatever page opened it: when the link ends (the
// operator's Disconnect, heartbeats stopping, the socket or port closing,
// another vehicle on the link) the box stays with its text and says so, its
// buttons fall back to one Ok that only closes it, and its accept is never
// signalled once the link it opened on is gone, so nothing the operator
// presses reaches the next vehicle. Only a box about no vehicle at all (the
// sign-in, the station's settings, the cloud, the connection itself) says
// so with belongsToNoVehicle and is left alone; a question that only makes
// sense without a link (whether to connect) says onlyWithoutLink: it does
// not open while a link is up and closes when one comes.
//
// A Yes/No question tied to a link holds only for the vehicle's state it
// was asked in: armed or not, and the values the vehicle holds for
// `watchedNames`. When either changes while it is open (armed from another
// station, by itself, a value written elsewhere), it ends in words like a
// link's end: Ok only closes, nothing is signalled, and questionEnded()
// tells the page, which shows the vehicle's value again.
//
// Keys never answer Yes (or Ok, or Stop): only a click or tap on the button
// does. A question rests on No, Escape answers No, and Return, Enter and
// Space answer nothing, so the key that opened the box (the Enter that
// committed a table's cell, held or repeated) cannot answer it. A notice's
// Ok is a click as well: the box cannot know whether its Ok only closes or
// acts (a reboot after the FRAM, the connection page).
Dialog {
    id: messageBox

    property string messageTitle: LocalStrings.getLocalTextValue("gcs_title")
    property string messageDescription: ""
    property string messageDetails: ""
    property real okButtonWidth: StyleGlobalConsts.defaultButtonWidth()
    property real okButtonHeight: StyleGlobalConsts.defaultButtonHeight()
    property bool msgSelectByMouse: false
    property bool copyImgVisible: false
    // Texts that come from the vehicle or the cloud are shown as they are,
    // never interpreted as markup.
    property bool plainDescription: false
    // Words wrap at their boundaries; a run too long for a line (a
    // signature, which has no blanks) breaks inside itself, so that it stays
    // inside the box.
    property bool breakLongRuns: false
    property string wrap: "word"
    property bool belongsToNoVehicle: onlyWithoutLink
    property bool onlyWithoutLink: false
    // A question whose words ask for Ok (Ok and Cancel rather than Yes and No).
    property bool okCancel: false
    // A box that ends itself in its own words when its link ends (and
    // keeps its own token): the base leaves the link to it.
    property bool ownsLinkEnd: false
    // The link it opened on ended while it was shown: words instead of a
    // question, and Ok only closes.
    readonly property bool endedWithLink: linkEndWords !== ""
    // While the vehicle it opened for is in doubt (asked who it is), it
    // says so; the verdict's own words take their place when it ends.
    readonly property string doubtWords: tiedToLink && !endedWithLink && LinkLifetime.held
                                         ? LinkLifetime.doubtWords : ""
    // What the box shows: its description, and the link's end (or the
    // doubt) after it.
    readonly property string shownText: {
        var after = linkEndWords !== "" ? linkEndWords : doubtWords
        return after === "" ? messageDescription
                            : (messageDescription === "" ? after : messageDescription + "\n\n" + after)
    }
    // The names whose values the question is about (see above).
    property var watchedNames: []
    // Shown as a Yes/No question: its state is watched while open.
    property bool asksInState: false
    // Opened while a link was up, and tied to it.
    property bool tiedToLink: false
    property string linkEndWords: ""

    readonly property string fontFamily: typeof mainWindowWithStackView !== "undefined"
                                         ? mainWindowWithStackView.skyholdDefaultFonts : ""

    signal okButtonClickSignal()
    signal cancelButtonClickSignal()
    // The vehicle's state moved while the question was open: it ended
    // unanswered, in words.
    signal questionEnded()

    parent: Overlay.overlay
    // Above the place the root window keeps for its outcome line.
    topMargin: typeof mainWindowWithStackView !== "undefined" ? mainWindowWithStackView.dialogTopMargin : -1
    bottomMargin: typeof mainWindowWithStackView !== "undefined" ? mainWindowWithStackView.dialogBottomMargin : -1
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.NoAutoClose
    width: StyleGlobalConsts.getRectWidth() * 0.75
    padding: okButtonHeight * 0.6

    background: Rectangle {
        color: StyleGlobalConsts.dialogBackgroundColor()
        border.color: StyleGlobalConsts.getGenericBorderColor()
        radius: StyleGlobalConsts.defaultButtonRadius() * 2
    }

    function show() {
        if (onlyWithoutLink && LinkLifetime.open)
            return
        var yesKey = LocalStrings.getLocalTextValue("yes")
        okButton.visible = true
        cancelButton.visible = false
        okButton.text = LocalStrings.getLocalTextValue("ok")
        cancelButton.text = LocalStrings.getLocalTextValue("no")
        descriptionText.wrapMode = messageBox.breakLongRuns ? Text.Wrap : Text.WordWrap
        closePolicy = Popup.NoAutoClose
        if (messageDetails === yesKey || messageDetails === "planuploading") {
            okButton.text = yesKey
            cancelButton.visible = true
        } else if (messageDetails === LocalStrings.getLocalTextValue("checksum")) {
            descriptionText.wrapMode = Text.WrapAnywhere
        } else if (messageDetails === LocalStrings.getLocalTextValue("selLoc")) {
            okButton.text = LocalStrings.getLocalTextValue("cancel")
        } else if (messageDetails === LocalStrings.getLocalTextValue("waitForAssets")) {
            okButton.visible = false
        } else if (messageDetails === LocalStrings.getLocalTextValue("stop")) {
            okButton.text = LocalStrings.getLocalTextValue("stop")
            cancelButton.text = LocalStrings.getLocalTextValue("cancel")
            cancelButton.visible = true
        }
        if (okCancel) {
            cancelButton.text = LocalStrings.getLocalTextValue("cancel")
            cancelButton.visible = true
        }
        // (The buttons' own visibility reads false while the box is closed.)
        asksInState = okCancel || messageDetails === yesKey
        open()
        restKeys()
    }

    // Where the keyboard rests: on No when the box shows one, else on the
    // box itself; never on the accept.
    function restKeys() {
        if (cancelButton.visible)
            cancelButton.forceActiveFocus()
        else
            keyRest.forceActiveFocus()
    }

    // Every key a button would take for a press ends here. Escape answers
    // No where the box offers it, and closes a box whose question ended
    // (its Ok only closes then); a held key's repeats do nothing.
    function takeKey(event, released) {
        if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter && event.key !== Qt.Key_Space
                && event.key !== Qt.Key_Escape)
            return
        event.accepted = true
        if (released || event.key !== Qt.Key_Escape || event.isAutoRepeat || !opened)
            return
        if (cancelButton.visible)
            cancelButtonClickSignal()
        else if (endedWithLink)
            hide()
    }

    function hide() {
        close()
    }

    // The operator's Ok (or Yes, or Stop): signalled only while the link
    // the box opened on holds; otherwise it ends the box.
    function answerOk() {
        if (asksInState && !endedWithLink && LinkLifetime.movedWords !== "") {
            endWithMove()
            return
        }
        if (endedWithLink || (tiedToLink && !LinkLifetime.held)) {
            if (!endedWithLink)
                endWithLink()
            else
                hide()
            return
        }
        okButtonClickSignal()
    }

    function endWithLink() {
        // The vehicle's own end says what happened where the link manager
        // knows it (a restart, another vehicle); the link's end otherwise.
        linkEndWords = LinkLifetime.endWords !== ""
                ? LinkLifetime.endWords
                : LocalStrings.getLocalTextValue(cancelButton.visible ? "boxLinkClosedQuestion"
                                                                      : "boxLinkClosedNotice")
        cancelButton.visible = false
        okButton.visible = true
        okButton.text = LocalStrings.getLocalTextValue("ok")
        if (visible)
            restKeys()
    }

    function endWithMove() {
        linkEndWords = LinkLifetime.movedWords
        cancelButton.visible = false
        okButton.visible = true
        okButton.text = LocalStrings.getLocalTextValue("ok")
        restKeys()
        questionEnded()
    }

    LinkLifetime.onMoved: {
        if (visible && asksInState && tiedToLink && !endedWithLink && LinkLifetime.movedWords !== "")
            endWithMove()
    }

    onAboutToShow: {
        linkEndWords = ""
        if (onlyWithoutLink && LinkLifetime.open) {
            Qt.callLater(close)
            return
        }
        if (ownsLinkEnd)
            return
        tiedToLink = !belongsToNoVehicle && LinkLifetime.open
        if (tiedToLink)
            LinkLifetime.join()
        else
            LinkLifetime.leave()
        if (tiedToLink && asksInState)
            LinkLifetime.ask(watchedNames)
        else
            LinkLifetime.unask()
    }
    // Closed, it keeps its link: an accept that still comes (a key, a
    // page) is weighed against the link it was asked on.
    onClosed: {
        linkEndWords = ""
        LinkLifetime.unask()
    }

    LinkLifetime.onEnded: {
        if (visible && tiedToLink && !endedWithLink)
            endWithLink()
    }
    // A link that opens over the one it was asked on (no close between)
    // ends it all the same.
    LinkLifetime.onBegan: {
        if (onlyWithoutLink && visible)
            hide()
        else if (visible && tiedToLink && !endedWithLink && !LinkLifetime.held)
            endWithLink()
    }

    function copyDescription() {
        var at = messageDescription.indexOf(":")
        StyleGlobalConsts.setTextToClipboard(at < 0 ? messageDescription.trim()
                                                    : messageDescription.substring(at + 1).trim())
    }

    // A box opened without show() rests its keys all the same.
    onOpened: restKeys()
    onActiveFocusChanged: if (activeFocus) restKeys()

    contentItem: Column {
        // Holds the keyboard of a box without No.
        id: keyRest
        objectName: "messageKeyRest"
        spacing: messageBox.okButtonHeight * 0.5
        Keys.onPressed: messageBox.takeKey(event, false)
        Keys.onReleased: messageBox.takeKey(event, true)

        Text {
            id: titleText
            width: parent.width
            text: messageBox.messageTitle
            textFormat: Text.PlainText
            color: StyleGlobalConsts.getTitleThemeColor()
            font.pixelSize: StyleGlobalConsts.getNavbarHeadingPixelSize()
            font.family: messageBox.fontFamily
            font.bold: true
            elide: Text.ElideRight
        }

        Row {
            width: parent.width
            spacing: messageBox.okButtonHeight * 0.3

            TextEdit {
                id: descriptionText
                objectName: "messageDescriptionText"
                width: parent.width - (copyImage.visible ? copyImage.width + parent.spacing : 0)
                text: messageBox.shownText
                readOnly: true
                selectByMouse: messageBox.msgSelectByMouse
                textFormat: messageBox.plainDescription ? TextEdit.PlainText : TextEdit.AutoText
                wrapMode: messageBox.breakLongRuns ? Text.Wrap : Text.WordWrap
                color: StyleGlobalConsts.getTextPrimaryColor()
                font.pixelSize: StyleGlobalConsts.getMessageBoxTextPixelSize()
                font.family: messageBox.fontFamily
            }

            Image {
                id: copyImage
                visible: messageBox.copyImgVisible
                width: messageBox.okButtonHeight * 0.7
                height: width
                source: StyleGlobalConsts.getThemeAssetPath() + "copy.png"
                fillMode: Image.PreserveAspectFit
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: messageBox.copyDescription()
                }
            }
        }

        Row {
            anchors.right: parent.right
            spacing: messageBox.okButtonHeight * 0.4

            Button {
                id: cancelButton
                objectName: "messageCancelButton"
                visible: false
                width: messageBox.okButtonWidth
                height: messageBox.okButtonHeight
                font.pixelSize: StyleGlobalConsts.getButtonPixelSize()
                font.family: messageBox.fontFamily
                onClicked: messageBox.cancelButtonClickSignal()
                // Its own key press is Space: the box takes it first.
                Keys.onPressed: messageBox.takeKey(event, false)
                Keys.onReleased: messageBox.takeKey(event, true)
                contentItem: Text {
                    text: cancelButton.text
                    font: cancelButton.font
                    color: StyleGlobalConsts.getThemeColor()
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    radius: StyleGlobalConsts.defaultButtonRadius()
                    color: cancelButton.hovered ? StyleGlobalConsts.compsHovrColor()
                                                : StyleGlobalConsts.dialogBackgroundColor()
                    border.color: StyleGlobalConsts.getThemeColor()
                }
            }

            Button {
                id: okButton
                objectName: "messageOkButton"
                width: messageBox.okButtonWidth
                height: messageBox.okButtonHeight
                text: LocalStrings.getLocalTextValue("ok")
                font.pixelSize: StyleGlobalConsts.getButtonPixelSize()
                font.family: messageBox.fontFamily
                contentItem: Text {
                    text: okButton.text
                    font: okButton.font
                    color: StyleGlobalConsts.whiteColor()
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    radius: StyleGlobalConsts.defaultButtonRadius()
                    color: okButton.hovered ? StyleGlobalConsts.buttonHovrColor()
                                            : StyleGlobalConsts.getThemeColor()
                }
                // A pointer's press alone: a click leaves it no focus, so
                // no key that follows can press it.
                focusPolicy: Qt.NoFocus
                onClicked: messageBox.answerOk()
                Keys.onPressed: messageBox.takeKey(event, false)
                Keys.onReleased: messageBox.takeKey(event, true)
            }
        }
    }
}
