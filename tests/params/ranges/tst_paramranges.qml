import QtQuick 2.15
import QtTest 1.15
import LocalStringsLib 1.0
import AdvanceSettingLib 1.0
import SerialPortLib 1.0
import "qrc:/GenericComp/FieldRules.js" as FieldRules
import "../../qml"

// One range per parameter name, from the vehicle kind's facts: every
// bound number field the QML sources declare (rangeScan.fields, read from
// the source tree, so a field added later is walked too) is loaded on its
// page against the simulated vehicle holding every name the fields show,
// taken for the kind whose shipped facts the walk read on its own
// (rangeScan.ranges: the copter's). A field whose name has a documented range enforces
// exactly it (its own check and the full parameter editor's judgement agree
// on both ends and just beyond them), states it under the field in the full
// editor's words, and the page gives it no range of its own; a field whose
// name has none states the page's range it enforces, or none. The range
// follows the vehicle: another kind's, none where it documents none, none
// after the link closed.
Item {
    id: stage
    width: 1366
    height: 768

    StationCase {
        id: walk
        name: "ParamRanges"
        when: windowShown

        // Every name a loaded field shows, with the value the vehicle holds.
        property var held: ({})

        function text(key) {
            return LocalStrings.getLocalTextValue(key)
        }

        // The pages that declare bound number fields (the shared components'
        // own files are no pages), each once.
        function pageUrls() {
            var urls = []
            rangeScan.fields.forEach(function(f) {
                if (f.file.indexOf("qml/GenericComp/") !== 0 && urls.indexOf(f.url) < 0)
                    urls.push(f.url)
            })
            return urls
        }

        function isNumberField(node) {
            return node.paramBinding !== undefined && node.minimum !== undefined && node.maximum !== undefined
                   && typeof node.check === "function" && typeof node.param === "string" && node.param !== ""
        }

        // The bound number fields below an item, popups' contents included.
        function fieldsIn(item) {
            var found = []
            function visit(node) {
                if (node === null || node === undefined)
                    return
                if (isNumberField(node))
                    found.push(node)
                var kids = node.data !== undefined ? node.data : node.children
                if (kids !== undefined)
                    for (var i = 0; i < kids.length; ++i)
                        visit(kids[i])
                if (node.contentItem !== undefined && node.opened !== undefined)
                    visit(node.contentItem)
            }
            visit(item)
            return found
        }

        // A value inside the documented range (the middle), else 1.
        function valueFor(name) {
            var r = rangeScan.ranges[name]
            return r === undefined ? 1 : (Number(r.min) + Number(r.max)) / 2
        }

        function connectHolding(names) {
            var params = {}
            names.forEach(function(n) { params[n] = valueFor(n) })
            verify(bench.connectVehicle(params), "vehicle connected")
            bench.setVehicleType("QuadCopter")
            held = params
        }

        function open(url) {
            var component = Qt.createComponent(url)
            compare(component.status, Component.Ready, url + ": " + component.errorString())
            var page = createTemporaryObject(component, stage, { width: stage.width, height: stage.height })
            verify(page !== null, url)
            return page
        }

        // The names the scan reads literally, then those the loaded pages
        // compute (a table's rows, a sensor's number): the vehicle holds all.
        function initTestCase() {
            verify(rangeScan.fields.length > 0, "fields found in the sources")
            verify(Object.keys(rangeScan.ranges).length > 0, "metadata ranges read")
            var names = []
            rangeScan.fields.forEach(function(f) {
                if (f.name !== "" && names.indexOf(f.name) < 0)
                    names.push(f.name)
            })
            connectHolding(names)
            var more = names.slice()
            pageUrls().forEach(function(url) {
                var page = open(url)
                fieldsIn(page).forEach(function(f) {
                    if (more.indexOf(f.param) < 0)
                        more.push(f.param)
                })
                page.destroy()
            })
            connectHolding(more)
        }

        // The full parameter editor's range column of the name.
        function editorRange(name) {
            var rows = AdvanceSetting.dataList()
            for (var i = 0; i < rows.length; ++i) {
                var cells = rows[i].split(",")
                if (cells[0] === name)
                    return cells[5]
            }
            return "(no row)"
        }

        // Whether the field takes the text (its own check, as Update asks it).
        function fieldTakes(field, typed) {
            field.text = typed
            return field.check().passed
        }

        // The ends, just beyond them and the middle, as whole numbers for a
        // whole field.
        function probes(min, max, whole) {
            var step = whole ? 1 : (max - min) / 1000
            return [{ text: String(min), inside: true }, { text: String(max), inside: true },
                    { text: String(min - step), inside: false }, { text: String(max + step), inside: false }]
        }

        function test_fields_data() {
            return pageUrls().map(function(url) { return { tag: url.replace("qrc:/", ""), url: url } })
        }

        function test_fields(data) {
            var page = open(data.url)
            var fields = fieldsIn(page)
            var shown = fields.map(function(f) { return f.param })
            // Every name the source gives this page literally is on it.
            rangeScan.fields.forEach(function(f) {
                if (f.url === data.url && f.name !== "")
                    verify(shown.indexOf(f.name) >= 0, f.file + ":" + f.line + " " + f.name + " reached")
            })
            AdvanceSetting.dataList()
            var checked = 0
            fields.forEach(function(field) {
                var name = field.param
                var where = data.tag + " " + field.objectName + " (" + name + ")"
                verify(field.paramBinding.present, where + ": the vehicle holds it")
                // A field of a hidden section states its range all the same.
                var note = findChild(field, "rectRange")
                var documented = rangeScan.ranges[name]
                if (documented !== undefined) {
                    var words = "Min " + documented.min + " - Max " + documented.max
                    compare(editorRange(name), words, where + ": the full editor states the metadata's range")
                    verify(note.visible || !field.visible, where + ": its range is stated")
                    compare(note.text, text("fieldRangeNote").arg(words), where + ": the stated range")
                    // The page gives no range of its own for a documented name.
                    compare(field.minimum, -FieldRules.floatMax, where + ": no page minimum")
                    compare(field.maximum, FieldRules.floatMax, where + ": no page maximum")
                    probes(Number(documented.min), Number(documented.max), field.wholeOnly).forEach(function(p) {
                        compare(fieldTakes(field, p.text), p.inside, where + ": the field takes " + p.text)
                        compare(AdvanceSetting.validateParamValue(name, p.text), p.inside,
                                where + ": the full editor takes " + p.text)
                    })
                } else if (field.minimum !== -FieldRules.floatMax || field.maximum !== FieldRules.floatMax) {
                    verify(note.visible || !field.visible, where + ": the page's range is stated")
                    compare(note.text, text("fieldBoundsNote").arg(String(field.minimum)).arg(String(field.maximum)),
                            where + ": the stated range")
                    probes(field.minimum, field.maximum, field.wholeOnly).forEach(function(p) {
                        compare(fieldTakes(field, p.text), p.inside, where + ": the field takes " + p.text)
                    })
                } else {
                    verify(!note.visible && note.text === "", where + ": no range stated where none is enforced (" + note.text + ")")
                }
                ++checked
            })
            verify(checked > 0, data.tag + ": fields walked")
            page.destroy()
        }

        // The range is the connected vehicle's kind's: a rover's facts have
        // none for the copter's return altitude, whatever the banner's type
        // says, and a closed link leaves none.
        function test_follows_vehicle() {
            var page = open("qrc:/Safety/Protect.qml")
            var field = findChild(page, "returnAltitudeField")
            var note = findChild(field, "rectRange")
            tryCompare(note, "text", text("fieldRangeNote").arg("Min 30 - Max 300000"))
            verify(!fieldTakes(field, "29"))
            bench.disconnectVehicle()
            tryCompare(note, "visible", false)
            compare(field.paramBinding.hasRange, false)
            verify(bench.connectKindVehicle("rover", { "RTL_ALT": 1500 }), "rover connected")
            bench.setVehicleType("QuadCopter")
            tryCompare(field.paramBinding, "present", true)
            compare(note.visible, false)
            verify(fieldTakes(field, "29"), "no range where the kind documents none")
            bench.disconnectVehicle()
            verify(bench.connectKindVehicle("copter", { "RTL_ALT": 1500 }), "copter connected")
            tryCompare(note, "visible", true)
            compare(note.text, text("fieldRangeNote").arg("Min 30 - Max 300000"))
            verify(!fieldTakes(field, "29"))
            bench.disconnectVehicle()
            page.destroy()
            connectHolding(Object.keys(held))
        }
    }
}
