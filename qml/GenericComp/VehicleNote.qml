import QtQuick 2.15
import LinkLifetimeLib 1.0

// A page's sentence about the vehicle on the link: what a press or a run
// came to ("Radio calibration saved", "Pump On did not set the test rate").
// It is that vehicle's, not the page's: shown only while the vehicle's
// lifetime it was said in lasts (LinkLifetime, the one reset of every way a
// vehicle ends: the link closed or lost, another vehicle on the link, a
// restart come back, a silence), so a page kept open shows none of it for
// the next vehicle. Words said once the vehicle ended (a run stopped by the
// link's loss) stand until the next one begins. The words are the page's:
// bound to its own property, or given with say(); every change of them is
// said anew, in the lifetime of that moment. Plain text, as the words may
// carry the vehicle's own.
Text {
    id: note

    property string said: ""
    // The lifetime's token when the words were said.
    property int saidIn: -1

    function say(words) {
        said = words
        saidIn = LinkLifetime.token
    }

    onSaidChanged: saidIn = LinkLifetime.token
    Component.onCompleted: saidIn = LinkLifetime.token

    text: said !== "" && saidIn === LinkLifetime.token ? said : ""
    visible: text !== ""
    textFormat: Text.PlainText
    wrapMode: Text.WordWrap
}
