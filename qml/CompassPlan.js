// The dashboard's normalisation of the three compass slots, as a plan the
// operator confirms before anything is written:
// - a slot without a device id has no offsets (0, 0, 0), on a vehicle that
//   declares at least one compass;
// - a gap in the order is closed by moving the later compass forward, and
//   its three offsets move with its id, so its calibration stays with it.
// Only parameters the vehicle has, and whose value would change, are listed.
.pragma library

var offsetNames = [["COMPASS_OFS_X", "COMPASS_OFS_Y", "COMPASS_OFS_Z"],
                   ["COMPASS_OFS2_X", "COMPASS_OFS2_Y", "COMPASS_OFS2_Z"],
                   ["COMPASS_OFS3_X", "COMPASS_OFS3_Y", "COMPASS_OFS3_Z"]]
var idNames = ["COMPASS_DEV_ID", "COMPASS_DEV_ID2", "COMPASS_DEV_ID3"]

// read(name) gives { present: bool, value: number }.
function currentSlots(read) {
    var slots = []
    for (var n = 0; n < 3; ++n) {
        var id = read(idNames[n])
        var ofs = []
        for (var a = 0; a < 3; ++a)
            ofs.push(read(offsetNames[n][a]))
        slots.push({ id: id, ofs: ofs })
    }
    return slots
}

function moved(slot) {
    return { id: slot.id.value, ofs: [slot.ofs[0].value, slot.ofs[1].value, slot.ofs[2].value] }
}

function empty() {
    return { id: 0, ofs: [0, 0, 0] }
}

// The target of each slot ({id, ofs}) and the list of changes
// ({name, from, to, slot, kind}).
function plan(slots) {
    var ids = [slots[0].id.value, slots[1].id.value, slots[2].id.value]
    var target = [moved(slots[0]), moved(slots[1]), moved(slots[2])]
    // A vehicle that declares no compass (no slot holds a device id, or it
    // reported none) has nothing to normalise: offsets there are no
    // compass's, and clearing them is offered to nobody.
    var declared = false
    for (var d = 0; d < 3; ++d)
        declared = declared || (slots[d].id.present && slots[d].id.value !== 0)
    if (!declared)
        return { target: target, changes: [] }
    if (ids[0] === 0 && ids[1] !== 0 && ids[2] !== 0) {
        target[0] = moved(slots[2])
        target[2] = empty()
    } else if (ids[1] === 0 && ids[0] !== 0 && ids[2] !== 0) {
        target[1] = moved(slots[2])
        target[2] = empty()
    } else if (ids[0] === 0 && ids[2] === 0 && ids[1] !== 0) {
        target[0] = moved(slots[1])
        target[1] = empty()
    }
    for (var n = 0; n < 3; ++n) {
        if (target[n].id === 0)
            target[n].ofs = [0, 0, 0]
    }
    var changes = []
    for (n = 0; n < 3; ++n) {
        for (var a = 0; a < 3; ++a) {
            var o = slots[n].ofs[a]
            if (o.present && o.value !== target[n].ofs[a])
                changes.push({ name: offsetNames[n][a], from: o.value, to: target[n].ofs[a], slot: n, kind: "ofs" })
        }
        if (slots[n].id.present && slots[n].id.value !== target[n].id)
            changes.push({ name: idNames[n], from: slots[n].id.value, to: target[n].id, slot: n, kind: "id" })
    }
    return { target: target, changes: changes }
}

function describe(changes) {
    var lines = []
    for (var i = 0; i < changes.length; ++i)
        lines.push(changes[i].name + ": " + changes[i].from + " \u2192 " + changes[i].to)
    return lines.join("\n")
}
