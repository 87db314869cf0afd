.pragma library
.import "FieldRules.js" as FieldRules
.import LocalStringsLib 1.0 as Strings
.import WriteEffectsLib 1.0 as Effects

// What a settings page does with its bound controls (GenericRectangle,
// GCSSwitch, GCSCheckbox, GenericComboBox with `param` set), and the
// switches' and boxes' shared following of the vehicle.
//
// A control is the operator's change only when the operator touched it (a
// toggle, a pick, a keystroke: its ParamBinding's touched) since it last
// showed the vehicle's value, and it stands otherwise than the vehicle's
// value at the press. What an untouched control shows, right or stale, is
// never judged nor sent.
//
// A page's Update: update(controls, outcome, successText, show) judges the
// controls the operator changed (a field's check, a whole number where the
// vehicle holds an integer) and, when all pass, sends each changed name once
// (the bits of one bitmask together, from the vehicle's value) between
// outcome.begin() and outcome.finish(successText). Untouched controls,
// unlisted choices and names the vehicle lacks are neither judged nor sent.
// controlsIn(item) finds the bound controls below an item.

function bound(control) {
    return control !== null && control !== undefined && typeof control.param === "string"
           && control.param !== "" && control.paramBinding !== undefined
}

// The radio-option parameters a move of a function from channel `held` to
// `channel` writes (0: none): the old channel cleared, the new one set. A
// move is whole or nothing: clearing the old channel alone would leave the
// function on no channel.
function optionMoveNames(held, channel) {
    var names = []
    if (held > 0)
        names.push("RC" + held + "_OPTION")
    if (channel > 0)
        names.push("RC" + channel + "_OPTION")
    return names
}

// A chooser whose page reads the vehicle's choice itself (the channel a
// function sits on, which moves from one RCn_OPTION to another:
// optionMoveNames; the sensor a page's type parameters stand for) holds no
// single parameter: the page shows the vehicle's choice with the box's
// showVehicleIndex(). It is judged as a bound control is: the operator's
// change only when touched (the box picked, or a field of the choice typed
// into, since the page last showed the vehicle's) and naming another choice
// than the vehicle's at the press (held; picked -1, no entry, is never a
// change). What an untouched box shows, right or stale, never counts.
function ownChoiceChanged(touched, picked, held) {
    return touched && picked >= 0 && picked !== held
}

// At a word of the vehicle: an untouched chooser shows the vehicle's choice
// again; the operator's pick stays until the vehicle's choice is another
// than the one last shown.
function ownChoiceFollows(touched, shown, held) {
    return !touched || shown !== held
}

// The bound controls below an item (the item included), in tree order.
function controlsIn(item) {
    var found = []
    function walk(node) {
        if (node === null || node === undefined)
            return
        if (bound(node))
            found.push(node)
        var kids = node.children
        if (kids === undefined)
            return
        for (var i = 0; i < kids.length; ++i)
            walk(kids[i])
    }
    walk(item)
    return found
}

// Every bound control below the item shows the vehicle's value again,
// whatever the operator had chosen: nothing of it was sent.
function giveBack(item) {
    controlsIn(item).forEach(function(c) { c.paramBinding.showVehicleValue() })
}

// The names of the bound controls below the item the operator changed,
// once each.
function editedNames(item) {
    var names = []
    controlsIn(item).forEach(function(c) {
        if (c.edited && names.indexOf(c.param) < 0)
            names.push(c.param)
    })
    return names
}

// The names of the bound controls below each item, once each.
function namesIn(items) {
    var names = []
    for (var i = 0; i < items.length; ++i)
        controlsIn(items[i]).forEach(function(c) {
            if (names.indexOf(c.param) < 0)
                names.push(c.param)
        })
    return names
}

// The first refusal among the changed controls ("" when none).
function failure(controls) {
    var checks = []
    controls.forEach(function(c) {
        if (bound(c) && c.edited && c.check !== undefined)
            checks.push(c.check())
    })
    return FieldRules.firstFailure(checks)
}

// Sends every changed name once; the names sent, in the controls' order.
function send(controls) {
    var groups = {}
    var order = []
    controls.forEach(function(c) {
        if (!bound(c) || !c.paramBinding.present)
            return
        if (groups[c.param] === undefined) {
            groups[c.param] = []
            order.push(c.param)
        }
        groups[c.param].push(c)
    })
    var names = []
    var values = []
    order.forEach(function(name) {
        var group = groups[name]
        var binding = group[0].paramBinding
        var value = binding.value
        var changed = false
        group.forEach(function(c) {
            if (c.edited) {
                value = c.pendingValue(value)
                changed = true
            }
        })
        if (changed && value !== binding.value) {
            names.push(name)
            values.push(value)
        }
    })
    // Each value is judged by the one write against the others of this
    // Update as they will stand. One held for the operator's answer counts
    // as sent: the Update's outcome waits for the answer.
    var sent = []
    Effects.WriteEffects.beginSet(names, values)
    for (var i = 0; i < names.length; ++i)
        if (groups[names[i]][0].paramBinding.write(values[i])
                || Effects.WriteEffects.heldNames().indexOf(names[i]) >= 0)
            sent.push(names[i])
    Effects.WriteEffects.endSet()
    return sent
}

// Pairs of values the vehicle needs in order, or it refuses to arm (a
// critical battery threshold above the low one, the armed spin above the
// minimum spin): { lower: side, higher: side, zeroOff: bool }. A side is a
// bound control of the page, or { binding: a ParamBinding, title: words }
// for a name the page does not show. zeroOff: 0 turns the threshold off,
// and the vehicle then judges the pair no more.
//
// The first contradiction ("" when none) among the pairs with a changed
// control, judged with what the page is about to send and the vehicle's
// value for the other side; a pair neither of whose controls changed is the
// vehicle's own and not this Update's to refuse. The words name both sides
// with their values.
function orderFailure(orders) {
    if (orders === undefined || orders === null)
        return ""
    for (var i = 0; i < orders.length; ++i) {
        var low = side(orders[i].lower)
        var high = side(orders[i].higher)
        if (!low.edited && !high.edited)
            continue
        if (isNaN(low.value) || isNaN(high.value))
            continue
        if (orders[i].zeroOff && (low.value === 0 || high.value === 0))
            continue
        // Compared as the vehicle holds them (32-bit floats): 14.4 typed is
        // the 14.4 the vehicle reported, not above it.
        if (Math.fround(low.value) > Math.fround(high.value))
            return Strings.LocalStrings.getLocalTextValue("orderRefusedMsg")
                   .arg(low.title).arg(low.text).arg(high.title).arg(high.text)
    }
    return ""
}

function side(s) {
    var edited = bound(s) && s.edited
    var binding = bound(s) ? s.paramBinding : s.binding
    var value = edited ? Number(s.pendingValue()) : binding.value
    var unit = s.unitText !== undefined ? s.unitText : ""
    return { edited: edited, value: value, title: bound(s) ? s.titleText : s.title,
             text: FieldRules.shown(value) + (unit !== "" ? " " + unit : "") }
}

// Judges, then sends what changed inside the outcome's Update. The names
// sent; null when a refusal was shown and nothing went out (after a refused
// order every control shows the vehicle's value again). With nothing
// changed nothing goes out, and the message says so instead of a success.
// orders: the pairs orderFailure() judges before anything goes out.
function update(controls, outcome, successText, show, orders) {
    var refusal = failure(controls)
    if (refusal === "") {
        refusal = orderFailure(orders)
        // A refused order sends nothing of the Update: the page shows the
        // vehicle's values again, as its words say. (A field's own bad
        // input stays, for the operator to mend.)
        if (refusal !== "")
            controls.forEach(function(c) {
                if (bound(c))
                    c.paramBinding.showVehicleValue()
            })
    }
    if (refusal !== "") {
        show(refusal)
        return null
    }
    outcome.begin()
    var sent = send(controls)
    outcome.finish(finishText(sent, successText))
    return sent
}

// The page's success text when something went out, else the words that
// nothing did.
function finishText(sent, successText) {
    return sent.length > 0 ? successText : Strings.LocalStrings.getLocalTextValue("nothingChanged")
}

// A switch or check box of a parameter: on for paramOn, off for paramOff,
// with paramBit the state of that bit of a bitmask; any other value (or a
// name the vehicle lacks) shows no state, with the value said.
//
// An untouched control shows the vehicle's value at every word of its
// binding, whatever it showed before: what it shows is never left over from
// another value or vehicle. A touched one (the operator's toggle) keeps the
// operator's state while what it stands for stays as the vehicle last
// showed it (a bit box: its own bit, whatever the other bits do); once that
// changes, the vehicle's word replaces the toggle. A state set by anything
// but this following (the operator's toggle, a page acting on the
// operator's word) touches the control (GCSSwitch, GCSCheckbox).
function followSwitch(control, vehicleChoiceText) {
    var binding = control.paramBinding
    var v = binding.value
    var seen = isNaN(v) ? NaN : control.paramBit > 0 ? ((v & control.paramBit) !== 0 ? 1 : 0) : v
    if (binding.touched && control.followed !== undefined
            && (seen === control.followed || (isNaN(seen) && isNaN(control.followed))))
        return
    control.followed = seen
    control.following = true
    showSwitch(control, v, vehicleChoiceText)
    control.following = false
    binding.shown()
}

function showSwitch(control, v, vehicleChoiceText) {
    control.unlistedText = ""
    if (isNaN(v)) {
        control.unknown = true
        control.checked = false
        return
    }
    if (control.paramBit > 0) {
        control.unknown = false
        control.checked = (v & control.paramBit) !== 0
        return
    }
    control.unknown = v !== control.paramOn && v !== control.paramOff
    control.checked = v === control.paramOn
    if (control.unknown) {
        var meaning = control.paramMeaning ? control.paramMeaning(v) : control.paramBinding.meaningOf(v)
        control.unlistedText = vehicleChoiceText.arg(meaning !== undefined && meaning !== "" ? meaning : String(v))
    }
}

// The operator's change: a switch or box the operator toggled since it
// last showed the vehicle's value, standing otherwise than the vehicle's
// value now. A control that shows a stale state untouched is no change.
function switchEdited(control) {
    if (!bound(control) || !control.paramBinding.present || !control.paramBinding.touched || control.unknown)
        return false
    var v = control.paramBinding.value
    if (control.paramBit > 0)
        return control.checked !== ((v & control.paramBit) !== 0)
    return (control.checked ? control.paramOn : control.paramOff) !== v
}

// The value with the operator's state: a bit box sets or clears its own bit
// of `from` (the vehicle's value at the press) and leaves every other bit.
function switchValue(control, from) {
    if (control.paramBit > 0)
        return control.checked ? (from | control.paramBit) : (from & ~control.paramBit)
    return control.checked ? control.paramOn : control.paramOff
}
