import QtQuick 2.15
import QtTest 1.15
import "../../../../qml/GenericComp/FieldRules.js" as FieldRules
import "../../../qml"

// The shared reading of a number field on its own: the text is taken whole,
// only one finite decimal number within a float counts, and a field's check
// names the field.
StationCase {
    name: "FieldRules"

    function test_number_data() {
        return [
            { tag: "whole", text: "12", value: 12 },
            { tag: "signed fraction", text: "-0.5", value: -0.5 },
            { tag: "plus sign", text: "+3", value: 3 },
            { tag: "leading point", text: ".25", value: 0.25 },
            { tag: "trailing point", text: "7.", value: 7 },
            { tag: "exponent", text: "1e3", value: 1000 },
            { tag: "blanks around", text: " 8000 ", value: 8000 },
            { tag: "beyond a double", text: "1e999", value: NaN },
            { tag: "beyond a float", text: "3.5e38", value: NaN },
            { tag: "letters", text: "abc", value: NaN },
            { tag: "nan", text: "nan", value: NaN },
            { tag: "NaN", text: "NaN", value: NaN },
            { tag: "blank", text: "", value: NaN },
            { tag: "blanks", text: "   ", value: NaN },
            { tag: "comma", text: "1,5", value: NaN },
            { tag: "hexadecimal", text: "0x10", value: NaN },
            { tag: "binary", text: "0b1", value: NaN },
            { tag: "two signs", text: "--1", value: NaN },
            { tag: "infinity", text: "Infinity", value: NaN },
            { tag: "minus infinity", text: "-Infinity", value: NaN },
            { tag: "trailing letter", text: "12a", value: NaN },
            { tag: "two points", text: "1.2.3", value: NaN },
            { tag: "lone point", text: ".", value: NaN },
            { tag: "lone sign", text: "-", value: NaN },
            { tag: "inner blank", text: "1 2", value: NaN },
            { tag: "undefined", text: undefined, value: NaN }
        ]
    }

    function test_number(data) {
        var v = FieldRules.number(data.text)
        if (isNaN(data.value))
            verify(isNaN(v), String(v))
        else
            compare(v, data.value)
    }

    function test_ranges_data() {
        return [
            { tag: "low end", text: "0", whole: false, passed: true },
            { tag: "high end", text: "1", whole: false, passed: true },
            { tag: "inside", text: "0.5", whole: false, passed: true },
            { tag: "above", text: "1.0001", whole: false, passed: false },
            { tag: "below", text: "-0.0001", whole: false, passed: false },
            { tag: "fraction where whole", text: "0.5", whole: true, passed: false },
            { tag: "whole where whole", text: "1", whole: true, passed: true },
            { tag: "no number", text: "1e999", whole: false, passed: false }
        ]
    }

    function test_ranges(data) {
        var c = FieldRules.within(data.text, 0, 1, "%1 is incorrect. Please enter a value within %2.", "RC Feel", "", data.whole)
        compare(c.passed, data.passed)
        compare(c.message, "RC Feel is incorrect. Please enter a value within 0 - 1.")
    }

    function test_messages() {
        compare(FieldRules.within("5", 0, 1, "%1: %2", "Field", "[Min 0 - Max 1]").message, "Field: [Min 0 - Max 1]")
        compare(FieldRules.within("x", 0, 1, "%1 is no number", "Field").message, "Field is no number")
        compare(FieldRules.within("x", 0, 1, "A message of its own").message, "A message of its own")
        compare(FieldRules.firstFailure([FieldRules.check(true, "a"), FieldRules.check(false, "b"),
                                         FieldRules.check(false, "c")]), "b")
        compare(FieldRules.firstFailure([FieldRules.check(true, "a")]), "")
    }
}
