import QtQuick 2.15
import QtTest 1.15
import "qrc:/CompassPlan.js" as CompassPlan
import "../../qml"

// The dashboard's compass plan as a table: which slots move, which offsets
// are cleared, and that nothing is listed that the vehicle already has or
// does not have.
StationCase {
    name: "CompassPlan"

    // slots: [id, [x, y, z]] per compass; absent: names the vehicle lacks.
    function reader(slots, absent) {
        var values = {}
        for (var n = 0; n < 3; ++n) {
            values[CompassPlan.idNames[n]] = slots[n][0]
            for (var a = 0; a < 3; ++a)
                values[CompassPlan.offsetNames[n][a]] = slots[n][1][a]
        }
        return function(name) {
            var present = (absent || []).indexOf(name) < 0
            return { present: present, value: present ? values[name] : 0 }
        }
    }

    function changes(slots, absent) {
        var plan = CompassPlan.plan(CompassPlan.currentSlots(reader(slots, absent)))
        var out = []
        for (var i = 0; i < plan.changes.length; ++i)
            out.push(plan.changes[i].name + "=" + plan.changes[i].to)
        return out
    }

    function test_plan_data() {
        return [
            { tag: "tidy: nothing", slots: [[11, [1, 2, 3]], [12, [4, 5, 6]], [13, [7, 8, 9]]], expected: [] },
            { tag: "a vehicle that declares no compass: nothing offered",
              slots: [[0, [1, 2, 3]], [0, [0, 0, 0]], [0, [0, 5, 0]]], expected: [] },
            { tag: "one compass, offsets left in empty slots: cleared",
              slots: [[11, [1, 2, 3]], [0, [0, 0, 0]], [0, [0, 5, 0]]],
              expected: ["COMPASS_OFS3_Y=0"] },
            { tag: "first empty: third moves up with its offsets",
              slots: [[0, [1, 2, 3]], [12, [4, 5, 6]], [13, [7, 8, 9]]],
              expected: ["COMPASS_OFS_X=7", "COMPASS_OFS_Y=8", "COMPASS_OFS_Z=9", "COMPASS_DEV_ID=13",
                         "COMPASS_OFS3_X=0", "COMPASS_OFS3_Y=0", "COMPASS_OFS3_Z=0", "COMPASS_DEV_ID3=0"] },
            { tag: "second empty: third moves up with its offsets",
              slots: [[11, [1, 2, 3]], [0, [0, 0, 0]], [13, [7, 8, 9]]],
              expected: ["COMPASS_OFS2_X=7", "COMPASS_OFS2_Y=8", "COMPASS_OFS2_Z=9", "COMPASS_DEV_ID2=13",
                         "COMPASS_OFS3_X=0", "COMPASS_OFS3_Y=0", "COMPASS_OFS3_Z=0", "COMPASS_DEV_ID3=0"] },
            { tag: "only the second: it becomes the first",
              slots: [[0, [0, 0, 0]], [12, [4, 5, 6]], [0, [0, 0, 0]]],
              expected: ["COMPASS_OFS_X=4", "COMPASS_OFS_Y=5", "COMPASS_OFS_Z=6", "COMPASS_DEV_ID=12",
                         "COMPASS_OFS2_X=0", "COMPASS_OFS2_Y=0", "COMPASS_OFS2_Z=0", "COMPASS_DEV_ID2=0"] },
            { tag: "a moved offset equal already: not sent",
              slots: [[0, [7, 2, 3]], [12, [4, 5, 6]], [13, [7, 8, 9]]],
              expected: ["COMPASS_OFS_Y=8", "COMPASS_OFS_Z=9", "COMPASS_DEV_ID=13",
                         "COMPASS_OFS3_X=0", "COMPASS_OFS3_Y=0", "COMPASS_OFS3_Z=0", "COMPASS_DEV_ID3=0"] },
            { tag: "parameters the vehicle lacks: not listed",
              slots: [[11, [1, 2, 3]], [0, [5, 0, 0]], [0, [4, 0, 0]]],
              absent: ["COMPASS_OFS3_X", "COMPASS_OFS3_Y", "COMPASS_OFS3_Z", "COMPASS_DEV_ID3"],
              expected: ["COMPASS_OFS2_X=0"] },
            { tag: "no device id reported at all: nothing offered",
              slots: [[0, [1, 2, 3]], [0, [0, 0, 0]], [0, [4, 0, 0]]],
              absent: ["COMPASS_DEV_ID", "COMPASS_DEV_ID2", "COMPASS_DEV_ID3"], expected: [] }
        ]
    }

    function test_plan(data) {
        compare(changes(data.slots, data.absent), data.expected)
    }

    function test_describe() {
        compare(CompassPlan.describe([{ name: "COMPASS_OFS_X", from: 5, to: 0 }, { name: "COMPASS_DEV_ID", from: 0, to: 13 }]),
                "COMPASS_OFS_X: 5 \u2192 0\nCOMPASS_DEV_ID: 0 \u2192 13")
    }
}
