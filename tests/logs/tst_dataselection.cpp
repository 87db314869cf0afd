// The field selection tree of the log analysis window: its shape from a
// store's field map, the signals of ticking, clearing, taking and restoring a
// selection, finding a leaf by its path (units with a dot included) and search.

#include "DataSelection.h"
#include "GraphTreeWidgetItem.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Scans only the direct children of parent and returns the first whose column-0 text matches
// exactly, or nullptr when none does; it does not descend further.
QTreeWidgetItem *child(QTreeWidgetItem *parent, const QString &text)
{
    for (int i = 0; i < parent->childCount(); ++i) {
        if (parent->child(i)->text(0) == text)
            return parent->child(i);
    }
    return nullptr;
}

// Scans only the top-level items, so a field label such as "Alt [m]" never matches here, only a
// type name; returns nullptr when no type has that text.
QTreeWidgetItem *top(QTreeWidget *tree, const QString &text)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (tree->topLevelItem(i)->text(0) == text)
            return tree->topLevelItem(i);
    }
    return nullptr;
}

// A leaf by the items on its way: type, then instance (if any), then field.
QTreeWidgetItem *leaf(QTreeWidget *tree, const QStringList &way)
{
    QTreeWidgetItem *item = top(tree, way.first());
    // The loop stops as soon as a step finds nothing, so a wrong name anywhere on the way gives
    // nullptr rather than a walk from a null item.
    for (int i = 1; item && i < way.size(); ++i)
        item = child(item, way.at(i));
    return item;
}

// Keys are type or type.instance and values are field labels in log order. The set covers plain
// types, two instances of one type, an instance key with a longer name, a unit holding a dot
// ("W.h"), a type name that ends another (ARM in PARM), one label under two types (Alt [m] under
// GPS and BARO), and a type name containing "ALT" for the search cases.
QMap<QString, QStringList> sampleFields()
{
    return {
        {QStringLiteral("ATT"), {QStringLiteral("TimeUS [s]"), QStringLiteral("Roll [deg]"), QStringLiteral("Pitch [deg]")}},
        {QStringLiteral("GPS.I:0"), {QStringLiteral("Lat [deglatitude]"), QStringLiteral("Alt [m]")}},
        {QStringLiteral("GPS.I:1"), {QStringLiteral("Lat [deglatitude]"), QStringLiteral("Alt [m]")}},
        {QStringLiteral("BAT.Instance:0"), {QStringLiteral("Volt [V]"), QStringLiteral("EnrgTot [W.h]")}},
        {QStringLiteral("PARM"), {QStringLiteral("Value")}},
        {QStringLiteral("ARM"), {QStringLiteral("ArmState")}},
        {QStringLiteral("BARO"), {QStringLiteral("Alt [m]"), QStringLiteral("Press [Pa]")}},
        {QStringLiteral("TERALT"), {QStringLiteral("Height [m]")}},
    };
}

} // namespace

// Each case builds its own DataSelection and fills it, so no tick or signal carries over between
// cases.
class TestDataSelection : public QObject
{
    Q_OBJECT

private slots:
    void treeShape();
    void threePartKeyIsDropped();
    void tickAndUntick_data();
    void tickAndUntick();
    void handelItemFindsTheLeaf_data();
    void handelItemFindsTheLeaf();
    void disableUntickedChangesNothing();
    void clearSelection();
    void takeSelectionAndEnableItems();
    void search_data();
    void search();
    void sortingKeepsChildren();
    void addItemAndClearTree();
};

void TestDataSelection::treeShape()
{
    DataSelection panel;
    panel.fillTree(sampleFields());
    QTreeWidget *tree = panel.tree();
    QCOMPARE(panel.objectName(), QStringLiteral("DataSelection"));
    // Room for long field names whole.
    QCOMPARE(panel.maximumWidth(), DataSelection::kMaximumWidth);
    QCOMPARE(panel.searchBox()->placeholderText(), QStringLiteral("Search"));
    QCOMPARE(panel.clearButton()->text(), QStringLiteral("Clear Selection"));
    QVERIFY(tree->isHeaderHidden());

    // Map order, whole type names: ARM and PARM are two types, not one.
    QStringList types;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        types << tree->topLevelItem(i)->text(0);
    // The QMap keys come sorted, and GPS.I:0 and GPS.I:1 fold into one GPS item, which is why
    // seven top-level items come from eight keys.
    QCOMPARE(types, (QStringList{"ARM", "ATT", "BARO", "BAT", "GPS", "PARM", "TERALT"}));
    QCOMPARE(top(tree, "ARM")->childCount(), 1);
    QCOMPARE(top(tree, "PARM")->childCount(), 1);

    QTreeWidgetItem *gps = top(tree, "GPS");
    QCOMPARE(gps->childCount(), 2);
    QCOMPARE(gps->child(0)->text(0), QStringLiteral("I:0"));
    QCOMPARE(gps->child(1)->text(0), QStringLiteral("I:1"));
    // Type and instance items have no check box (no check state at all).
    QVERIFY(!gps->data(0, Qt::CheckStateRole).isValid());
    QVERIFY(!gps->child(0)->data(0, Qt::CheckStateRole).isValid());
    // Child 1 of I:0 is Alt because fields keep their list order (Lat, Alt) rather than being
    // sorted.
    QTreeWidgetItem *alt = gps->child(0)->child(1);
    QCOMPARE(alt->text(0), QStringLiteral("Alt [m]"));
    QVERIFY(alt->flags() & Qt::ItemIsUserCheckable);
    QCOMPARE(alt->checkState(0), Qt::Unchecked);
    QVERIFY(dynamic_cast<GraphTreeWidgetItem *>(alt));
    QCOMPARE(top(tree, "ATT")->child(1)->text(0), QStringLiteral("Roll [deg]"));
    QVERIFY(panel.selection().isEmpty());
}

void TestDataSelection::threePartKeyIsDropped()
{
    DataSelection panel;
    // ignoreMessage must come before the call that logs; QtTest also fails the case if that debug
    // line never comes.
    QTest::ignoreMessage(QtDebugMsg, "Name schema mismatch dropping item.");
    // "AAA.B.C" splits into three parts, one more than type.instance allows, so only ZZZ reaches
    // the tree.
    panel.fillTree({{QStringLiteral("AAA.B.C"), {QStringLiteral("X")}},
                    {QStringLiteral("ZZZ"), {QStringLiteral("Y")}}});
    QCOMPARE(panel.tree()->topLevelItemCount(), 1);
    QCOMPARE(panel.tree()->topLevelItem(0)->text(0), QStringLiteral("ZZZ"));
}

void TestDataSelection::tickAndUntick_data()
{
    QTest::addColumn<QStringList>("way");
    QTest::addColumn<QString>("path");
    // The expected path is the way joined with dots: type, instance if any, field label as shown.
    QTest::newRow("type") << QStringList{"ATT", "Roll [deg]"} << "ATT.Roll [deg]";
    QTest::newRow("instance") << QStringList{"GPS", "I:0", "Lat [deglatitude]"} << "GPS.I:0.Lat [deglatitude]";
    QTest::newRow("second instance") << QStringList{"GPS", "I:1", "Alt [m]"} << "GPS.I:1.Alt [m]";
    // A split on every dot would cut "[W.h]" in two; this row checks that the unit stays part of
    // the field.
    QTest::newRow("unit with a dot") << QStringList{"BAT", "Instance:0", "EnrgTot [W.h]"}
                                     << "BAT.Instance:0.EnrgTot [W.h]";
}

void TestDataSelection::tickAndUntick()
{
    QFETCH(QStringList, way);
    QFETCH(QString, path);
    DataSelection panel;
    panel.fillTree(sampleFields());
    QSignalSpy enabled(&panel, &DataSelection::itemEnabled);
    QSignalSpy disabled(&panel, &DataSelection::itemDisabled);
    QTreeWidgetItem *item = leaf(panel.tree(), way);
    QVERIFY(item);

    // Ticking goes through the tree's own item-changed path, not a panel method, as a mouse click
    // would.
    item->setCheckState(0, Qt::Checked);
    QCOMPARE(enabled.count(), 1);
    QCOMPARE(enabled.at(0).at(0).toString(), path);
    QCOMPARE(panel.selection(), QStringList{path});
    // Another change of a ticked leaf (its text here) announces nothing again.
    item->setText(0, item->text(0));
    QCOMPARE(enabled.count(), 1);

    item->setCheckState(0, Qt::Unchecked);
    QCOMPARE(disabled.count(), 1);
    QCOMPARE(disabled.at(0).at(0).toString(), path);
    QVERIFY(panel.selection().isEmpty());
    // Unticking raises itemDisabled only; enabled still holds its single earlier entry.
    QCOMPARE(enabled.count(), 1);
}

void TestDataSelection::handelItemFindsTheLeaf_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("way");
    QTest::newRow("type field") << "ATT.Pitch [deg]" << QStringList{"ATT", "Pitch [deg]"};
    QTest::newRow("instance 1, not 0") << "GPS.I:1.Alt [m]" << QStringList{"GPS", "I:1", "Alt [m]"};
    QTest::newRow("same label elsewhere") << "BARO.Alt [m]" << QStringList{"BARO", "Alt [m]"};
    QTest::newRow("unit with a dot") << "BAT.Instance:0.EnrgTot [W.h]"
                                     << QStringList{"BAT", "Instance:0", "EnrgTot [W.h]"};
    QTest::newRow("ARM is not PARM") << "ARM.ArmState" << QStringList{"ARM", "ArmState"};
}

void TestDataSelection::handelItemFindsTheLeaf()
{
    QFETCH(QString, path);
    QFETCH(QStringList, way);
    DataSelection panel;
    panel.fillTree(sampleFields());
    QSignalSpy enabled(&panel, &DataSelection::itemEnabled);
    // enableItem finds the leaf from the path string alone, so the cases cover instance 1 next to
    // 0, a label shared by two types, a dotted unit and ARM beside PARM.
    panel.enableItem(path);
    QCOMPARE(enabled.count(), 1);
    QCOMPARE(enabled.at(0).at(0).toString(), path);
    QCOMPARE(leaf(panel.tree(), way)->checkState(0), Qt::Checked);
    // Exactly that leaf: nothing else in the tree is ticked.
    int ticked = 0;
    // The Checked flag makes the iterator visit only ticked items, so the count is the number of
    // ticked leaves anywhere in the tree.
    for (QTreeWidgetItemIterator it(panel.tree(), QTreeWidgetItemIterator::Checked); *it; ++it)
        ++ticked;
    QCOMPARE(ticked, 1);
    panel.disableItem(path);
    QCOMPARE(leaf(panel.tree(), way)->checkState(0), Qt::Unchecked);
    QVERIFY(panel.selection().isEmpty());
}

void TestDataSelection::disableUntickedChangesNothing()
{
    DataSelection panel;
    panel.fillTree(sampleFields());
    QSignalSpy enabled(&panel, &DataSelection::itemEnabled);
    QSignalSpy disabled(&panel, &DataSelection::itemDisabled);
    // The leaf exists but is unticked, so disabling it changes nothing and announces nothing.
    panel.disableItem(QStringLiteral("ATT.Roll [deg]"));
    // A path whose leaf text exists under another type only: no leaf, a debug line.
    QTest::ignoreMessage(QtDebugMsg, "No item found in DataSelection::handelItem: \"GPS.Press [Pa]\"");
    panel.enableItem(QStringLiteral("GPS.Press [Pa]"));
    // An unknown type also finds no leaf; the spies below confirm neither call emitted a signal.
    panel.enableItem(QStringLiteral("NOPE.Nothing"));
    QCOMPARE(enabled.count(), 0);
    QCOMPARE(disabled.count(), 0);
}

void TestDataSelection::clearSelection()
{
    DataSelection panel;
    panel.fillTree(sampleFields());
    const QStringList paths{"ATT.Roll [deg]", "GPS.I:0.Alt [m]", "BARO.Press [Pa]"};
    // selection() returns the paths in the order they were ticked, here the order given.
    panel.enableItems(paths);
    QCOMPARE(panel.selection(), paths);
    QSignalSpy disabled(&panel, &DataSelection::itemDisabled);
    panel.clearButton()->click();
    // One itemDisabled per ticked leaf; their order is not relied on, so both lists are sorted
    // before the compare.
    QCOMPARE(disabled.count(), 3);
    QStringList gone;
    for (const auto &args : disabled)
        gone << args.at(0).toString();
    gone.sort();
    QStringList expected = paths;
    expected.sort();
    QCOMPARE(gone, expected);
    QVERIFY(panel.selection().isEmpty());
    // The body runs only if some leaf is still ticked.
    for (QTreeWidgetItemIterator it(panel.tree(), QTreeWidgetItemIterator::Checked); *it; ++it)
        QFAIL("a leaf is still ticked");
}

void TestDataSelection::takeSelectionAndEnableItems()
{
    DataSelection panel;
    panel.fillTree(sampleFields());
    const QStringList order{"GPS.I:1.Lat [deglatitude]", "ATT.Roll [deg]", "BAT.Instance:0.EnrgTot [W.h]"};
    panel.enableItems(order);
    // takeSelection hands back the paths in tick order and empties the selection, which
    // enableItems below restores in that same order.
    const QStringList taken = panel.takeSelection();
    QCOMPARE(taken, order);
    QVERIFY(panel.selection().isEmpty());

    QSignalSpy enabled(&panel, &DataSelection::itemEnabled);
    panel.enableItems(taken);
    QStringList again;
    for (const auto &args : enabled)
        again << args.at(0).toString();
    QCOMPARE(again, order);
    QCOMPARE(panel.selection(), order);
}

void TestDataSelection::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shownTypes");
    QTest::addColumn<bool>("childrenShown");
    // "alt" shows only TERALT: a type is matched by its own name, not by field labels such as "Alt
    // [m]" under GPS or BARO; "gP" shows that case does not matter.
    QTest::newRow("alt: types by their own name only")
        << "alt" << QStringList{"TERALT"} << true;
    QTest::newRow("gp, any case") << "gP" << QStringList{"GPS"} << true;
    QTest::newRow("empty shows all")
        << "" << QStringList{"ARM", "ATT", "BARO", "BAT", "GPS", "PARM", "TERALT"} << true;
    QTest::newRow("no match") << "zzz" << QStringList{} << false;
}

void TestDataSelection::search()
{
    QFETCH(QString, text);
    QFETCH(QStringList, shownTypes);
    QFETCH(bool, childrenShown);
    DataSelection panel;
    panel.fillTree(sampleFields());
    // Setting "zzz" first makes each case a real change of text, so even the empty row runs the
    // filter from a fully hidden tree.
    panel.searchBox()->setText(QStringLiteral("zzz"));
    panel.searchBox()->setText(text);
    QTreeWidget *tree = panel.tree();
    QStringList shown;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *type = tree->topLevelItem(i);
        if (!type->isHidden())
            shown << type->text(0);
        for (int c = 0; c < type->childCount(); ++c) {
            // Children are checked only under shown types, so the "no match" row compares none.
            if (!type->isHidden())
                QCOMPARE(!type->child(c)->isHidden(), childrenShown);
        }
    }
    QCOMPARE(shown, shownTypes);
    // Ticked leaves stay ticked through a search.
    panel.enableItem(QStringLiteral("ATT.Roll [deg]"));
    // The search hides ATT, yet its tick and the selection stay as they were.
    panel.searchBox()->setText(QStringLiteral("gps"));
    QCOMPARE(panel.selection(), QStringList{"ATT.Roll [deg]"});
    QCOMPARE(leaf(tree, {"ATT", "Roll [deg]"})->checkState(0), Qt::Checked);
}

void TestDataSelection::sortingKeepsChildren()
{
    // Top-level items sort by text, while B's children must stay in insertion order (z, y, x).
    QTreeWidget tree;
    auto *b = new GraphTreeWidgetItem({"B"});
    auto *a = new GraphTreeWidgetItem({"A"});
    tree.addTopLevelItems({b, a});
    for (const char *name : {"z", "y", "x"})
        b->addChild(new GraphTreeWidgetItem({name}));
    tree.sortItems(0, Qt::AscendingOrder);
    QCOMPARE(tree.topLevelItem(0)->text(0), QStringLiteral("A"));
    QCOMPARE(tree.topLevelItem(1)->text(0), QStringLiteral("B"));
    QCOMPARE(b->child(0)->text(0), QStringLiteral("z"));
    QCOMPARE(b->child(2)->text(0), QStringLiteral("x"));
    // The item's less-than reports x as not below z, which is what keeps sorting from reordering
    // B's children.
    QVERIFY(!(*b->child(2) < *b->child(0)));
    QVERIFY(*a < *b);
}

void TestDataSelection::addItemAndClearTree()
{
    DataSelection panel;
    // addItem splits the path at the first dot into a type item and a field text; the rest, dots
    // included, stays one field label.
    panel.addItem(QStringLiteral("ZED.Val"));
    panel.addItem(QStringLiteral("ABC.Sub.Val [W.h]"));
    panel.addItem(QStringLiteral("ABC.Other"));
    QTest::ignoreMessage(QtDebugMsg, "Name schema mismatch dropping item.");
    // Four dot parts are more than addItem takes, so this path is dropped with the debug line
    // ignored above.
    panel.addItem(QStringLiteral("A.B.C.D"));
    QTreeWidget *tree = panel.tree();
    QCOMPARE(tree->topLevelItemCount(), 2);
    // ABC comes before ZED although added later, so added types are kept in name order.
    QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("ABC"));
    QCOMPARE(tree->topLevelItem(0)->child(0)->text(0), QStringLiteral("Sub.Val [W.h]"));
    QCOMPARE(tree->topLevelItem(0)->child(1)->text(0), QStringLiteral("Other"));
    QCOMPARE(tree->topLevelItem(1)->text(0), QStringLiteral("ZED"));

    panel.enableItem(QStringLiteral("ZED.Val"));
    QSignalSpy disabled(&panel, &DataSelection::itemDisabled);
    // Clearing removes every item, ticked ZED.Val included, without an itemDisabled for it, and
    // empties the selection.
    panel.clearTree();
    QCOMPARE(tree->topLevelItemCount(), 0);
    QVERIFY(panel.selection().isEmpty());
    QCOMPARE(disabled.count(), 0);
}

int main(int argc, char **argv)
{
    // The panel's debug lines are part of what is checked.
    qunsetenv("QT_LOGGING_RULES");
    // DataSelection is a widget, so the application object must be a QApplication rather than a
    // QCoreApplication.
    QApplication app(argc, argv);
    TestDataSelection suite;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&suite, argc, argv);
}

#include "tst_dataselection.moc"
