import QtQuick 2.15
import LocalStringsLib 1.0
import WriteEffectsLib 1.0
import ".."
import "ParamBindings.js" as ParamBindings

// A settings page's own question before its Update writes (a radio
// channel's or an output's function taken from another, which the page
// names): one way for every page, so that a page cannot keep a choice the
// vehicle never got.
//
// ask(words) shows it, holding for the vehicle's state it was asked in:
// armed or not, and the values of `names` and of every bound control below
// `scope` the operator changed (MessageBox's watchedNames). Yes signals
// accepted() with `losses` and `askedIn` as the page gave and took them.
// No, or a question the vehicle's change ended (its box then says so in its
// own words), sends nothing: every bound control below `scope` shows the
// vehicle's value again, the page puts back what it shows of its own
// (declined()), and after No the page says, through `say`, that nothing was
// sent.
MessageBox {
    id: question

    // The item whose bound controls the Update would have sent.
    property Item scope: null
    // Names the question is about beyond the bound controls (a channel's
    // option the page writes itself).
    property var names: []
    // The page's message: a function taking the words.
    property var say: null
    // What the question names (the page's own token for its Yes) and the
    // vehicle's state it was asked in (WriteEffects.questionState()).
    property string losses: ""
    property string askedIn: ""

    signal accepted()
    signal declined()

    plainDescription: true

    function ask(words) {
        askedIn = WriteEffects.questionState()
        watchedNames = names.concat(scope !== null ? ParamBindings.editedNames(scope) : [])
        messageDescription = words
        messageDetails = LocalStrings.getLocalTextValue("yes")
        show()
    }

    function giveBack() {
        if (scope !== null)
            ParamBindings.giveBack(scope)
        declined()
    }

    onOkButtonClickSignal: {
        hide()
        accepted()
    }
    onCancelButtonClickSignal: {
        hide()
        giveBack()
        if (say !== null)
            say(LocalStrings.getLocalTextValue("pageNotSentNo"))
    }
    onQuestionEnded: giveBack()
}
