import QtQuick 2.15
import QtQuick.Window 2.15
import QtTest 1.15
import SerialPortLib 1.0
import LocalStringsLib 1.0
import "../../../qml/Waits.js" as Waits
import "../../../qml"

// Every place the QML source writes a radio channel's function (RCn_OPTION)
// or an output's (SERVOn_FUNCTION), found by reading the source, against the
// simulated vehicle on TCP: pointed at a channel or output that holds another
// function, at a channel a stick uses (RCMAP_*), and an option typed by hand
// that is not the page's own: the page asks, naming what is lost; No sends
// nothing, the vehicle keeps its values, the page shows them again and says
// that nothing was sent; Yes sends the write.
Item {
    id: stage
    width: 1366
    height: 768

    StationCase {
        id: walk
        name: "ResourceWalk"
        when: windowShown

        property var page: null

        // The vehicle: each page's own function where it belongs, the
        // gimbal's tilt on channel 9, the sticks on channels 1 to 4, the
        // gimbal's roll and pitch on outputs 9 and 10.
        function vehicle(extra) {
            var params = { "RCMAP_ROLL": 1, "RCMAP_PITCH": 2, "RCMAP_THROTTLE": 3, "RCMAP_YAW": 4,
                           "FRAME_CLASS": 1, "FRAME_TYPE": 1, "SPRAY_ENABLE": 1, "SERVO9_FUNCTION": 8,
                           "SERVO9_MIN": 1000, "SERVO9_MAX": 2000, "SERVO10_FUNCTION": 7, "SERVO10_MIN": 1000,
                           "SERVO10_MAX": 2000, "SPRAY_SPINNER": 1500, "SPRAY_SPEED_MIN": 100,
                           "AUTOTUNE_AXES": 7, "TUNE": 0, "TUNE_MIN": 0, "TUNE_MAX": 0 }
            var functions = { 7: 17, 8: 31, 9: 213, 11: 15, 12: 40 }
            for (var n = 1; n <= 16; ++n)
                params["RC" + n + "_OPTION"] = functions[n] !== undefined ? functions[n] : 0
            for (var name in extra)
                params[name] = extra[name]
            return params
        }

        function choose(box, index) {
            box.currentIndex = index
            box.activated(index)
        }

        // One row per place: its file, what the source scan finds there, the
        // page's question, how the operator points it at a channel or output,
        // and the cases it is walked through (a channel held by another
        // function, a stick's channel, a value typed by hand): what is
        // pointed at, the vehicle it meets, the words the question must hold,
        // and the write Yes sends; the page's message box, and whether the
        // page shows the vehicle's value (`shows`).
        readonly property var places: [
            { tag: "motor test emergency stop", url: "qrc:/Base/MotorTestFail/motorTestFile.qml",
              file: "qml/Base/MotorTestFail/motorTestFile.qml", what: ["setMotorEmergRCOptionValue"],
              question: "emergencyStopTakeQuestion", dialog: "motorTestPageMessage",
              shows: function() { return walk.child("emergencyStopBox").currentIndex === 8 },
              act: function(page, target) { walk.choose(walk.child("emergencyStopBox"), target) },
              cases: [
                  { kind: "held", target: 9, words: "Channel 9 holds Mount1 Pitch", write: "RC9_OPTION=31" },
                  { kind: "stick", target: 3, words: "Channel 3 carries the Throttle stick (RCMAP_THROTTLE)",
                    write: "RC3_OPTION=31" }
              ] },
            { tag: "AutoTune switch", url: "qrc:/Tunning/AutoTuning.qml",
              file: "qml/Tunning/AutoTuning.qml", what: ["setAutoTuneRCOptionValue"],
              question: "autoTuneTakeQuestion", dialog: "autoTuningPageMessage",
              shows: function() {
                  return walk.child("switchChannelBox").currentIndex === 1
                          && walk.child("optionValueField").text === "17"
              },
              act: function(page, target, typed) {
                  walk.choose(walk.child("switchChannelBox"), target - 6)
                  if (typed !== undefined)
                      walk.child("optionValueField").text = typed
                  walk.child("updateButton").clicked()
              },
              cases: [
                  { kind: "held", target: 9, words: "Channel 9 holds Mount1 Pitch", write: "RC9_OPTION=17" },
                  // The switch list offers channels 7 to 12: the yaw stick there.
                  { kind: "stick", target: 10, vehicle: { "RCMAP_YAW": 10 },
                    words: "Channel 10 carries the Yaw stick (RCMAP_YAW)", write: "RC10_OPTION=17" },
                  { kind: "typed", target: 7, typed: "31",
                    words: "31 is Motor Emergency Stop, not this page's AUTOTUNE Mode", write: "RC7_OPTION=31" }
              ] },
            { tag: "proximity avoidance channel", url: "qrc:/AdSafety/OtherParams.qml",
              file: "qml/AdSafety/OtherParams.qml", what: ["setProximityAvoidanceEnable"],
              question: "proximityTakeQuestion", dialog: "otherParamsPageMessage",
              shows: function() { return walk.child("proximityChannelBox").currentIndex === 12 },
              act: function(page, target) {
                  walk.choose(walk.child("proximityChannelBox"), target)
                  walk.child("updateButton").clicked()
              },
              cases: [
                  { kind: "held", target: 9, words: "Channel 9 holds Mount1 Pitch", write: "RC9_OPTION=40" },
                  { kind: "stick", target: 1, words: "Channel 1 carries the Roll stick (RCMAP_ROLL)",
                    write: "RC1_OPTION=40" }
              ] },
            { tag: "sprayer switch channel", url: "qrc:/SprayingConfiguration/SprayingPumpConfiguration.qml",
              file: "qml/SprayingConfiguration/SprayingPumpConfiguration.qml", what: ["setRCOptionValue"],
              question: "sprayerTakeQuestion", dialog: "sprayerPageMessage",
              shows: function() { return walk.child("sprayerChannelBox").currentIndex === 11 },
              act: function(page, target) {
                  walk.choose(walk.child("sprayerChannelBox"), target)
                  walk.child("updateButton").clicked()
              },
              cases: [
                  { kind: "held", target: 9, words: "Channel 9 holds Mount1 Pitch", write: "RC9_OPTION=15" },
                  { kind: "stick", target: 2, words: "Channel 2 carries the Pitch stick (RCMAP_PITCH)",
                    write: "RC2_OPTION=15" }
              ] },
            { tag: "sprayer pump output", url: "qrc:/SprayingConfiguration/SprayingPumpConfiguration.qml",
              file: "qml/SprayingConfiguration/SprayingPumpConfiguration.qml", what: ["SERVO9_FUNCTION"],
              question: "sprayerTakeQuestion", dialog: "sprayerPageMessage",
              // The vehicle's 8 is neither the pump nor off: no position.
              shows: function() { return walk.child("pumpSwitch").unknown },
              act: function(page, target) {
                  walk.mouseClick(walk.child("pumpSwitch"))
                  walk.child("updateButton").clicked()
              },
              cases: [
                  { kind: "held", target: 9, words: "Output 9 drives 8 (Mount1Roll)", write: "SERVO9_FUNCTION=22" }
              ] },
            { tag: "sprayer spinner output", url: "qrc:/SprayingConfiguration/SprayingPumpConfiguration.qml",
              file: "qml/SprayingConfiguration/SprayingPumpConfiguration.qml", what: ["SERVO10_FUNCTION"],
              question: "sprayerTakeQuestion", dialog: "sprayerPageMessage",
              shows: function() { return walk.child("spinnerSwitch").unknown },
              act: function(page, target) {
                  walk.mouseClick(walk.child("spinnerSwitch"))
                  walk.child("updateButton").clicked()
              },
              cases: [
                  { kind: "held", target: 10, words: "Output 10 drives 7 (Mount1Pitch)",
                    write: "SERVO10_FUNCTION=23" }
              ] }
        ]

        function child(name) {
            return Waits.child(walk, page, name, 2)
        }

        function writes() {
            return bench.paramSets().map(function(p) { return p.name + "=" + Number(p.value.toPrecision(7)) })
        }

        function cleanup() {
            bench.disconnectVehicle()
        }

        // Every writer the source holds is walked here, and every place of
        // the table is still in the source: a chooser added later fails
        // this case until it has its row.
        function test_everyWriterInTheSourceIsWalked() {
            var found = bench.resourceWritersInSource()
            verify(found.length > 0, "the scan found nothing")
            var unwalked = found.filter(function(f) {
                return !places.some(function(p) { return p.file === f.file && p.what.indexOf(f.what) >= 0 })
            }).map(function(f) { return f.file + ": " + f.what })
            compare(unwalked, [])
            var gone = places.filter(function(p) {
                return !p.what.every(function(w) {
                    return found.some(function(f) { return f.file === p.file && f.what === w })
                })
            }).map(function(p) { return p.tag })
            compare(gone, [])
        }

        // Each place's question as the operator meets it, at both screen
        // sizes in both themes, when pictures are asked for.
        function test_questionShots_data() {
            var rows = []
            var sizes = [[1366, 768], [1920, 1080]]
            places.forEach(function(p) {
                for (var d = 0; d < 2; ++d)
                    for (var z = 0; z < sizes.length; ++z)
                        rows.push({ tag: p.tag + ", " + (d ? "dark " : "light ") + sizes[z][0], place: p,
                                    c: p.cases[0], dark: d === 1, width: sizes[z][0], height: sizes[z][1] })
            })
            return rows
        }

        function test_questionShots(data) {
            if (bench.shotDir() === "")
                skip("SKYHOLD_SHOT_DIR not set")
            bench.applyTheme(data.dark)
            bench.setScreen(data.width, data.height)
            var window = stage.Window.window
            window.width = data.width
            window.height = data.height
            stage.width = data.width
            stage.height = data.height
            // The platform window takes the new size on its own turn.
            tryVerify(function() { return grabImage(stage).width === data.width }, 5000)
            verify(bench.connectVehicle(vehicle(data.c.vehicle || {})))
            bench.setVehicleType("QuadCopter")
            var component = Qt.createComponent(data.place.url)
            page = createTemporaryObject(component, stage, { width: data.width, height: data.height })
            if (typeof page.refresh === "function")
                page.refresh()
            data.place.act(page, data.c.target, data.c.typed)
            var question = child(data.place.question)
            tryCompare(question, "opened", true)
            var name = "take-" + data.place.tag.replace(/ /g, "-") + "-" + (data.dark ? "dark-" : "light-")
                    + data.width + "x" + data.height
            grabImage(stage).save(bench.shotDir() + "/" + name + ".png")
            question.cancelButtonClickSignal()
            tryCompare(question, "opened", false)
            bench.applyTheme(false)
            bench.setScreen(0, 0)
            window.width = 1366
            window.height = 768
            stage.width = 1366
            stage.height = 768
        }

        function test_asksNamingWhatIsLost_data() {
            var rows = []
            places.forEach(function(p) {
                p.cases.forEach(function(c) {
                    ["no", "yes"].forEach(function(answer) {
                        rows.push({ tag: p.tag + ", " + c.kind + " " + c.target + ", " + answer,
                                    place: p, c: c, answer: answer })
                    })
                })
            })
            return rows
        }

        function test_asksNamingWhatIsLost(data) {
            verify(bench.connectVehicle(vehicle(data.c.vehicle || {})))
            // An ArduCopter, as its banner names it: its documentation names
            // the outputs' functions.
            bench.setVehicleType("QuadCopter")
            var component = Qt.createComponent(data.place.url)
            compare(component.status, Component.Ready, component.errorString())
            page = createTemporaryObject(component, stage, { width: stage.width, height: stage.height })
            verify(page !== null)
            if (typeof page.refresh === "function")
                page.refresh()
            bench.clearReceived()
            var before = bench.vehicleValue(data.c.write.split("=")[0])

            data.place.act(page, data.c.target, data.c.typed)
            var question = child(data.place.question)
            tryCompare(question, "opened", true)
            var asked = question.messageDescription
            verify(asked.indexOf(data.c.words) >= 0, asked)

            if (data.answer === "no") {
                question.cancelButtonClickSignal()
                tryCompare(question, "opened", false)
                // The page's words that nothing went, over the vehicle's
                // values shown again.
                var box = child(data.place.dialog)
                tryCompare(box, "opened", true)
                compare(box.messageDescription, LocalStrings.getLocalTextValue("pageNotSentNo"))
                tryVerify(data.place.shows, 5000, "the page shows the vehicle's value again")
                compare(writes(), [])
                compare(bench.vehicleValue(data.c.write.split("=")[0]), before)
                compare(bench.vehicleValue("RC9_OPTION"), 213)
            } else {
                question.answerOk()
                tryCompare(question, "opened", false)
                tryVerify(function() { return writes().indexOf(data.c.write) >= 0 }, 5000, JSON.stringify(writes()))
            }
        }
    }
}
