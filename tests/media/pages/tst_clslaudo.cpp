/*
 * Tests for clsLaudo check how it reads its default layouts from a SettingsStore, cleans the
 * layout document it gets back, and forwards each action to a ReportCanvas. Each test builds its
 * SettingsStore in its own QTemporaryDir, so no case sees another's settings. FakeCanvas
 * implements ReportCanvas by keeping the last State pushed to it and logging each call as a line
 * of text, so a test can compare the whole sequence of calls at once. With no canvas attached,
 * clsLaudo still keeps the document itself and reports the layout as not complete, as
 * headlessRoundTrip shows.
 */
#include "app/SettingsStore.h"
#include "media/pages/clsLaudo.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

class FakeCanvas : public ReportCanvas
{
public:
    // The resolution type passed to start; it stays -1 if start is never called.
    int started = -1;
    // The last State pushed by clsLaudo; each push replaces the whole value.
    State state;
    // Returned by rawDocument, so a test can feed clsLaudo any raw text to clean.
    QString raw;
    // One entry per canvas action, in call order; passThrough compares the whole list at once.
    QStringList calls;
    void start(int resolutionType) override { started = resolutionType; }
    void stateChanged(const State &s) override { state = s; }
    void loadDocument(const QString &document, bool newExam) override
    {
        // The bool is written as a number, so false shows as 0, as in the expected "load <d/> 0".
        calls << QStringLiteral("load %1 %2").arg(document).arg(newExam);
    }
    QString rawDocument() const override { return raw; }
    // Always true here, so passThrough can see LayoutCompleto answer from the canvas rather than
    // the headless false.
    bool layoutComplete() const override { return true; }
    // Prefixes "id" so a test can tell the answer came through the canvas: entry "0" gives "id0".
    QString stageId(const QString &entry) const override { return QStringLiteral("id") + entry; }
    void addImage(const QString &p) override { calls << QStringLiteral("add ") + p; }
    void replaceImage(const QString &o, const QString &n) override { calls << QStringLiteral("replace %1 %2").arg(o, n); }
    void dropImage(int page, const QString &slot, const QString &p) override
    {
        calls << QStringLiteral("drop %1 %2 %3").arg(page).arg(slot, p);
    }
    void removeImage(const QString &f) override { calls << QStringLiteral("remove ") + f; }
    void setStageGrid(const QString &t) override { calls << QStringLiteral("grid ") + t; }
    void showAt(const QPoint &p) override { calls << QStringLiteral("show %1,%2").arg(p.x()).arg(p.y()); }
    void hideCanvas() override { calls << QStringLiteral("hide"); }
};

} // namespace

class TestClsLaudo : public QObject
{
    Q_OBJECT

private slots:
    void defaultLayouts_data();
    void defaultLayouts();
    void documentCleaned_data();
    void documentCleaned();
    void headlessRoundTrip();
    void start();
    void passThrough();
};

// A stored list is kept only if, after trimming, every pipe-separated item is a number; otherwise,
// and when nothing usable is stored, the result is "11". For "3||5" the empty middle item fails
// the check, so the whole list is dropped rather than shortened to "3|5".
void TestClsLaudo::defaultLayouts_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("expected");
    QTest::newRow("not set") << QVariant() << QStringLiteral("11");
    QTest::newRow("two numbers") << QVariant(QStringLiteral("11|12")) << QStringLiteral("11|12");
    QTest::newRow("trimmed") << QVariant(QStringLiteral("  3|5 ")) << QStringLiteral("3|5");
    QTest::newRow("one not numeric") << QVariant(QStringLiteral("11|x")) << QStringLiteral("11");
    QTest::newRow("empty item") << QVariant(QStringLiteral("3||5")) << QStringLiteral("11");
    QTest::newRow("empty") << QVariant(QString()) << QStringLiteral("11");
    QTest::newRow("blank") << QVariant(QStringLiteral("   ")) << QStringLiteral("11");
}

void TestClsLaudo::defaultLayouts()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    SettingsStore settings(dir.filePath(QStringLiteral("s.ini")));
    // An invalid QVariant leaves the key unset, which is a different case from storing an empty
    // string.
    if (stored.isValid())
        settings.setValue(QStringLiteral("ZazudUrodu"), QStringLiteral("layoutsPadrao"), stored.toString());
    // A value in another section is not this view's.
    settings.setValue(QStringLiteral("Outra"), QStringLiteral("layoutsPadrao"), QStringLiteral("7"));
    clsLaudo laudo(&settings);
    // LayoutsPadraoObter already reads the "ZazudUrodu" section before Iniciar; once Iniciar names
    // that session, LayoutsPadrao must give the same value.
    QCOMPARE(laudo.LayoutsPadraoObter(), expected);
    laudo.Iniciar(QString(), QStringLiteral("ZazudUrodu"), 1, true, false, false, false, false, false, false, false,
                  QString(), 0);
    QCOMPARE(laudo.LayoutsPadrao(), expected);
}

void TestClsLaudo::documentCleaned_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("expected");
    // The <string> wrapper is stripped and entities are unescaped; "NULL" and a wrapped "null"
    // both mean no document at all.
    QTest::newRow("wrapped and escaped")
        << QStringLiteral("<string>&lt;layoutsdeimpressao&gt;&lt;layout id=&quot;3&quot;/&gt;&lt;/layoutsdeimpressao&gt;</string>")
        << QStringLiteral("<layoutsdeimpressao><layout id=\"3\"/></layoutsdeimpressao>");
    QTest::newRow("plain") << QStringLiteral("<layoutsdeimpressao/>") << QStringLiteral("<layoutsdeimpressao/>");
    QTest::newRow("NULL") << QStringLiteral("NULL") << QString();
    QTest::newRow("null wrapped") << QStringLiteral("<string>null</string>") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestClsLaudo::documentCleaned()
{
    QFETCH(QString, raw);
    QFETCH(QString, expected);
    // The static cleaner and the getter must agree: with a canvas attached, obterLayoutsdoExame
    // reads rawDocument and cleans it the same way.
    QCOMPARE(clsLaudo::limparDocumento(raw), expected);
    FakeCanvas canvas;
    canvas.raw = raw;
    QTemporaryDir dir;
    SettingsStore settings(dir.filePath(QStringLiteral("s.ini")));
    clsLaudo laudo(&settings);
    laudo.setCanvas(&canvas);
    QCOMPARE(laudo.obterLayoutsdoExame(), expected);
}

void TestClsLaudo::headlessRoundTrip()
{
    QTemporaryDir dir;
    SettingsStore settings(dir.filePath(QStringLiteral("s.ini")));
    clsLaudo laudo(&settings);
    // With no canvas and nothing loaded yet, the document is empty.
    QCOMPARE(laudo.obterLayoutsdoExame(), QString());
    const QString document = QStringLiteral("<layoutsdeimpressao><layout id='11'></layout></layoutsdeimpressao>");
    QVERIFY(laudo.carregarLayoutsdoExame(document, true));
    // The document comes back exactly as given, with no cleaning applied.
    QCOMPARE(laudo.obterLayoutsdoExame(), document);
    QVERIFY(laudo.documentoNovo());
    // Without a canvas the layout is not reported complete.
    QVERIFY(!laudo.LayoutCompleto());
}

void TestClsLaudo::start()
{
    QTemporaryDir dir;
    SettingsStore settings(dir.filePath(QStringLiteral("s.ini")));
    settings.setValue(QStringLiteral("ZazudUrodu"), QStringLiteral("layoutsPadrao"), QStringLiteral("2|4"));
    FakeCanvas canvas;
    clsLaudo laudo(&settings);
    laudo.setCanvas(&canvas);
    // After the user id come eight flags, the style and the resolution type; the flags land in
    // State in the order passed, and the last argument reaches start.
    QVERIFY(laudo.Iniciar(QStringLiteral("<layoutsdeimpressao/>"), QStringLiteral("ZazudUrodu"), 42, true, true, false,
                          true, false, true, false, true, QStringLiteral("Azul"), 2));
    QCOMPARE(canvas.started, 2);
    QCOMPARE(laudo.Sessao(), QStringLiteral("ZazudUrodu"));
    QCOMPARE(laudo.ID_Usuario(), 42);
    const ReportCanvas::State &s = canvas.state;
    QCOMPARE(s.LayoutsPadrao, QStringLiteral("2|4"));
    QCOMPARE(s.ColecaoDeLayouts, QStringLiteral("<layoutsdeimpressao/>"));
    QCOMPARE(s.Estilo, QStringLiteral("Azul"));
    QCOMPARE((QList<bool>{s.UsuarioPodeAssinar, s.ImprimirLaudoComLogotipoDescritivo, s.ImprimirLaudoComLogotipoFotografico,
                          s.PodeConfigurarImpressora, s.permissaoparaGravarCD, s.PodeImprimir,
                          s.PodeSelecionarLayoutsPreferidos, s.PodeVisualizarPainelEtapas}),
             (QList<bool>{true, true, false, true, false, true, false, true}));
    // The two flags show up in a new State push as LaudoMarcadoComoPronto and Assinado.
    QVERIFY(laudo.IniciarExame(true, false));
    QVERIFY(canvas.state.LaudoMarcadoComoPronto && !canvas.state.Assinado);
    // setDragando pushes a fresh State straight away instead of waiting for another call.
    laudo.setDragando(true);
    QVERIFY(canvas.state.Dragando);
}

void TestClsLaudo::passThrough()
{
    QTemporaryDir dir;
    SettingsStore settings(dir.filePath(QStringLiteral("s.ini")));
    FakeCanvas canvas;
    clsLaudo laudo(&settings);
    laudo.setCanvas(&canvas);
    QVERIFY(laudo.carregarLayoutsdoExame(QStringLiteral("<d/>"), false));
    QVERIFY(laudo.adicionarImagemnoDuploClick(QStringLiteral("/i/a.jpg")));
    QVERIFY(laudo.atualizarImagemdoLayout(QStringLiteral("/i/a.jpg"), QStringLiteral("/i/b.jpg")));
    QVERIFY(laudo.DragDropTrocarImagem(2, QStringLiteral("slot3"), QStringLiteral("/i/c.jpg")));
    QVERIFY(laudo.removerImagemdoLayout(QStringLiteral("c.jpg")));
    QVERIFY(laudo.GridEtapas(QStringLiteral("1,0,Macro,ana,01/02/2026")));
    // Show moves the point before handing it on: (100, 200) reaches the canvas as (105, 292), an
    // offset of 5 and 92.
    laudo.Show(QPoint(100, 200));
    laudo.Hide();
    // Every other call reaches the canvas with its arguments unchanged and in the order made.
    QCOMPARE(canvas.calls, (QStringList{QStringLiteral("load <d/> 0"), QStringLiteral("add /i/a.jpg"),
                                        QStringLiteral("replace /i/a.jpg /i/b.jpg"), QStringLiteral("drop 2 slot3 /i/c.jpg"),
                                        QStringLiteral("remove c.jpg"), QStringLiteral("grid 1,0,Macro,ana,01/02/2026"),
                                        QStringLiteral("show 105,292"), QStringLiteral("hide")}));
    QCOMPARE(laudo.obterIDEtapa(QStringLiteral("0")), QStringLiteral("id0"));
    // With a canvas attached, LayoutCompleto answers from layoutComplete, which is true here.
    QVERIFY(laudo.LayoutCompleto());
}

QTEST_GUILESS_MAIN(TestClsLaudo)
#include "tst_clslaudo.moc"
