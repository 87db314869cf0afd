import QtQuick 2.15
import QtTest 1.15
import RPASearchModelLib 1.0
import "../../qml"

// Every page path the station can open resolves to a page that loads: the configuration window's groups, page lists and suggestions, the
// dashboard's panels, the wizard's tasks and the embedded page index, each
// read from the document or model that holds it.
StationCase {
    id: testCase
    name: "PagePaths"
    when: windowShown

    function rootWindow() {
        var component = Qt.createComponent("qrc:/MainWindowStackView.qml")
        compare(component.status, Component.Ready, component.errorString())
        var made = createTemporaryObject(component, testCase)
        findChild(made, "LoginPage").sendPush()
        tryVerify(function() { return findChild(made, "RPAStackView") !== null })
        return made
    }

    // Paths are resolved against the root documents, as the window opens them.
    function resolved(path) {
        return path.indexOf("qrc:/") === 0 ? path : "qrc:/" + path
    }

    function test_everyPath_data() {
        var window = rootWindow()
        var config = findChild(window, "RPAStackView")
        var rows = []
        function add(source, path) {
            rows.push({ tag: source + ": " + path, path: path })
        }
        for (var g = 0; g < config.groups.length; ++g) {
            add("group " + config.groups[g].key, config.groups[g].page)
            var list = config.pageLists[config.groups[g].key]
            for (var t = 0; t < list.length; ++t)
                add("tab " + list[t][0], list[t][1])
        }
        for (var s = 0; s < config.suggestions.length; ++s)
            add("suggestion " + config.suggestions[s][0], config.suggestions[s][1])
        var dashboard = findChild(window, "DashBoard")
        for (var panel in dashboard.panelPages)
            add("panel " + panel, dashboard.panelPages[panel][1])
        var tasks = findChild(window, "vizardStatusPopup").tasks
        for (var k = 0; k < tasks.length; ++k)
            add("wizard " + tasks[k][0], tasks[k][1])
        RPASearchModel.searchRPALbl("")
        var results = findChild(config, "searchResults")
        config.resultsShown = true
        tryCompare(results, "count", 18)
        for (var r = 0; r < results.count; ++r) {
            var item = results.itemAtIndex(r)
            add("index " + item.name, item.path)
        }
        compare(rows.length, 6 + 21 + 15 + 5 + 9 + 18)
        return rows
    }

    function test_everyPath(data) {
        var component = Qt.createComponent(resolved(data.path))
        compare(component.status, Component.Ready, component.errorString())
        var page = createTemporaryObject(component, testCase)
        verify(page !== null)
        // A placeholder shows its title; a filled page stands on its own.
        var title = findChild(page, "pageTitle")
        if (title !== null)
            verify(title.text.length > 0)
        verify(page.objectName.length > 0 || title !== null)
    }
}
