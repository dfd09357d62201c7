/*
 * Tests for clsLayouts cover each user's list of preferred layouts, kept in the Layout_Preferido
 * table, and the count of layouts found in a folder. Each case runs once per database engine on a
 * fresh schema. Two clsLayouts objects share one database under different user ids, so the tests
 * can show that marks made by one user stay apart from the other's. The stored helper reads a
 * user's marks straight from the table in their saved order, so what is written can be checked
 * apart from what clsLayouts reports.
 */
#include "app/MessageService.h"
#include "data/schema/SchemaBuilder.h"
#include "media/pages/clsLayouts.h"
#include "TestDatabases.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int kUser = 7;
constexpr int kOther = 8;

// Sorts by Posição first and the row id second, so rows with the same position still come back in
// a fixed order.
QList<int> stored(const QSqlDatabase &db, int user)
{
    QList<int> out;
    for (const QString &value : TestDatabases::column(db, QStringLiteral("SELECT Num_Layout FROM Layout_Preferido WHERE ID_Usuário = ? "
                                                                        "ORDER BY Posição, ID_Layout_Preferido"),
                                                      {user}))
        out << value.toInt();
    return out;
}

} // namespace

class TestClsLayouts : public QObject
{
    Q_OBJECT

private slots:
    void preferences_data();
    void preferences();
    void failures_data();
    void failures();
};

void TestClsLayouts::preferences_data()
{
    TestDatabases::addEngineColumn();
    TestDatabases::addEngineRows();
}

// Marks are the user's own, kept in the order chosen, never twice; with the
// restriction off every layout is offered by its own number.
void TestClsLayouts::preferences()
{
    QFETCH(QString, engine);
    VL_FRESH_DB(fresh, engine);
    QString schemaError;
    QVERIFY2(SchemaBuilder::apply(fresh.db(), SchemaTarget::Shared, &schemaError), qPrintable(schemaError));
    QTemporaryDir folder;
    // leia-me.doc does not count as a layout, so QTDLayout gives 3 for these four files.
    for (const char *name : {"1.txt", "4.txt", "11.txt", "leia-me.doc"}) {
        QFile file(folder.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    ScriptedMessageService messages;
    clsLayouts layouts(fresh.db(), folder.path());
    layouts.setID_Usuario(kUser);
    // An empty folder path gives no layouts, as the QTDLayout of 0 below shows.
    clsLayouts other(fresh.db(), QString());
    other.setID_Usuario(kOther);
    QCOMPARE(layouts.QTDLayout(), 3);
    QCOMPARE(other.QTDLayout(), 0);

    QCOMPARE(layouts.QTDLayoutPreferido(), 0);
    // Any index past the end, even 0 on an empty list, gives -1.
    QCOMPARE(layouts.GetLayout(0), -1);
    QCOMPARE(layouts.offered(), QList<int>());
    QVERIFY(layouts.AddLayoutPreferido(11));
    QVERIFY(layouts.AddLayoutPreferido(4));
    // Marking 11 a second time still returns true but adds no second row.
    QVERIFY(layouts.AddLayoutPreferido(11));
    QVERIFY(other.AddLayoutPreferido(2));
    QCOMPARE(stored(fresh.db(), kUser), (QList<int>{11, 4}));
    // Positions start at 0 and follow the order in which layouts were marked.
    QCOMPARE(TestDatabases::column(fresh.db(), QStringLiteral("SELECT Posição FROM Layout_Preferido WHERE ID_Usuário = ? ORDER BY Posição"),
                                   {kUser}),
             (QStringList{QStringLiteral("0"), QStringLiteral("1")}));
    QCOMPARE(layouts.QTDLayoutPreferido(), 2);
    QCOMPARE(layouts.GetLayout(0), 11);
    QCOMPARE(layouts.GetLayout(1), 4);
    QCOMPARE(layouts.GetLayout(2), -1);
    QVERIFY(layouts.GetELayoutPreferido(4));
    QVERIFY(!layouts.GetELayoutPreferido(2));
    QCOMPARE(layouts.offered(), (QList<int>{11, 4}));

    QVERIFY(layouts.RemoveLayoutPreferido(11));
    // Removing a layout that was never marked, 3 here, is not an error.
    QVERIFY(layouts.RemoveLayoutPreferido(3));
    QCOMPARE(stored(fresh.db(), kUser), QList<int>{4});
    // A new mark goes after the remaining ones: 4 keeps its place and 1 follows it.
    QVERIFY(layouts.AddLayoutPreferido(1));
    QCOMPARE(layouts.offered(), (QList<int>{4, 1}));
    QCOMPARE(stored(fresh.db(), kOther), QList<int>{2});

    // With the restriction off, GetLayout maps an index to itself and offered lists nothing.
    layouts.setLayoutPreferidoAtivo(false);
    QCOMPARE(layouts.GetLayout(5), 5);
    QCOMPARE(layouts.offered(), QList<int>());
    // None of these calls shows a message.
    QCOMPARE(messages.texts(), QStringList());
}

void TestClsLayouts::failures_data()
{
    TestDatabases::addEngineColumn();
    TestDatabases::addEngineRows();
}

// A mark that cannot be stored or taken off is told in the program's words.
void TestClsLayouts::failures()
{
    QFETCH(QString, engine);
    VL_FRESH_DB(fresh, engine);
    QString schemaError;
    QVERIFY2(SchemaBuilder::apply(fresh.db(), SchemaTarget::Shared, &schemaError), qPrintable(schemaError));
    clsLayouts layouts(fresh.db(), QString());
    layouts.setID_Usuario(kUser);
    QVERIFY(layouts.AddLayoutPreferido(4));
    // A table that refuses writes but still reads (definitions are not prepared).
    QSqlQuery define(fresh.db());
    QVERIFY(define.exec(QStringLiteral("ALTER TABLE Layout_Preferido RENAME TO Layout_Preferido_Velho")));
    QVERIFY(define.exec(QStringLiteral("CREATE VIEW Layout_Preferido AS SELECT DISTINCT * FROM Layout_Preferido_Velho")));
    ScriptedMessageService messages;
    QVERIFY(!layouts.AddLayoutPreferido(6));
    QVERIFY(!layouts.RemoveLayoutPreferido(4));
    // One message per failed call, each text starting with the layout number it concerns.
    QCOMPARE(messages.shown().size(), 2);
    QVERIFY2(messages.shown().at(0).text.startsWith(QStringLiteral("Ao marcar o layout 6 como preferido, ocorreu o seguinte erro:\n\n")),
             qPrintable(messages.shown().at(0).text));
    QVERIFY2(messages.shown().at(1).text.startsWith(
                 QStringLiteral("Ao remover a marca de preferido do layout 4, ocorreu o seguinte erro:\n\n")),
             qPrintable(messages.shown().at(1).text));
    QCOMPARE(messages.shown().at(0).title, QStringLiteral("Atenção!"));
    // The view still holds the earlier row, so offered reads 4 after both failures.
    QCOMPARE(layouts.offered(), QList<int>{4});
}

QTEST_MAIN(TestClsLayouts)
#include "tst_clslayouts.moc"
