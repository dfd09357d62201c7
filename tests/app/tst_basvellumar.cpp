/*
 * Checks the BasVellumar helper functions with data-driven QTest cases. Each function takes plain
 * inputs and returns a value that is compared with a fixed expectation. The helpers covered are
 * SQL text quoting, date order by session language, initials, plain-name checks, file name parts,
 * path and disk-space queries, file copy and delete with error messages, image tag building and
 * parsing, line wrapping, and keyword translation. Some results depend on
 * Session::current().languageIndex, and cleanup puts it back to 0 after every test function. File
 * operations report through ScriptedMessageService, whose recorded messages are inspected instead
 * of being shown.
 */
#include "app/BasVellumar.h"
#include "app/MessageService.h"
#include "app/Session.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QTemporaryDir>
#include <QTest>

using namespace BasVellumar;

class TestBasVellumar : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QTest runs this after every test function, so a language set by dateForLanguage or the
    // keyword tests cannot leak into the next test.
    void cleanup() { Session::current().languageIndex = 0; }

    // The actual values are computed while the data is built, so one comparison in sqlText serves
    // every helper.
    void sqlText_data()
    {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        // Only apostrophes are doubled; a double quote is left as it is.
        QTest::newRow("quote apostrophe") << QuoteForSql(QStringLiteral("d'Ávila")) << QStringLiteral("d''Ávila");
        QTest::newRow("quote double quote kept") << QuoteForSql(QStringLiteral("a\"b")) << QStringLiteral("a\"b");
        // Each apostrophe is doubled: the three in "'x''" become six.
        QTest::newRow("double apostrophes") << DoubleApostrophes(QStringLiteral("'x''")) << QStringLiteral("''x''''");
        // Thousands points are dropped and the decimal comma turns into a point: "1.234,56"
        // becomes "1234.56".
        QTest::newRow("decimal brazilian") << DecimalCommaToPoint(QStringLiteral("1.234,56")) << QStringLiteral("1234.56");
        QTest::newRow("decimal plain") << DecimalCommaToPoint(QStringLiteral("1234")) << QStringLiteral("1234");
        // Text and date kinds are delimited by an apostrophe, whether the second argument is 0 or
        // 1; number, boolean and other kinds get no delimiter.
        QTest::newRow("delimiter text") << SqlDelimiter(QStringLiteral("TEXTO")) << QStringLiteral("'");
        QTest::newRow("delimiter number") << SqlDelimiter(QStringLiteral("NÚMERO")) << QString();
        QTest::newRow("delimiter boolean") << SqlDelimiter(QStringLiteral("BOOLEAN")) << QString();
        QTest::newRow("delimiter date file") << SqlDelimiter(QStringLiteral("DATA"), 0) << QStringLiteral("'");
        QTest::newRow("delimiter date server") << SqlDelimiter(QStringLiteral("DATA"), 1) << QStringLiteral("'");
        QTest::newRow("delimiter other") << SqlDelimiter(QStringLiteral("MEMO")) << QString();
        // SqlKindOfType turns a meta type into the kind names SqlDelimiter accepts.
        QTest::newRow("kind int") << SqlKindOfType(QMetaType::fromType<int>()) << QStringLiteral("NÚMERO");
        QTest::newRow("kind date") << SqlKindOfType(QMetaType::fromType<QDateTime>()) << QStringLiteral("DATA");
        QTest::newRow("kind text") << SqlKindOfType(QMetaType::fromType<QString>()) << QStringLiteral("TEXTO");
        QTest::newRow("kind bool") << SqlKindOfType(QMetaType::fromType<bool>()) << QStringLiteral("BOOLEAN");
    }
    void sqlText()
    {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    void dateForLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("expected");
        // For 3 February 2026, languages 0 and 2 put the day first and language 1 puts the month
        // first.
        QTest::newRow("pt") << 0 << "03/02/2026";
        QTest::newRow("en") << 1 << "02/03/2026";
        QTest::newRow("es") << 2 << "03/02/2026";
    }
    void dateForLanguage()
    {
        QFETCH(int, language);
        QFETCH(QString, expected);
        Session::current().languageIndex = language;
        QCOMPARE(FormatDateForLanguage(QDate(2026, 2, 3)), expected);
    }

    void nameInitials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // The connectors "da", "das" and "e" are skipped, each initial is followed by ". "
        // including the last, and repeated blanks add no initial.
        QTest::newRow("da") << "José da Silva" << "J. S. ";
        QTest::newRow("das and e") << "Maria das Dores e Souza" << "M. D. S. ";
        QTest::newRow("double blank") << "Ana  Lima" << "A. L. ";
        QTest::newRow("empty") << "" << "";
    }
    void nameInitials()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(NameInitials(name), expected);
    }

    void plainNames_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("removable");
        QTest::addColumn<bool>("valid");
        // Empty text is invalid, as is text with a dot, slash, backslash, space or apostrophe; the
        // second argument lists what may be removed first, and text that is empty after removal is
        // invalid.
        QTest::newRow("plain") << "26000123AP" << "" << true;
        QTest::newRow("empty") << "" << "" << false;
        QTest::newRow("dot") << "a.b" << "" << false;
        QTest::newRow("slash") << "../x" << "" << false;
        QTest::newRow("backslash") << "a\\b" << "" << false;
        QTest::newRow("space") << "a b" << "" << false;
        QTest::newRow("apostrophe") << "a'b" << "" << false;
        QTest::newRow("removable dot") << "foto.jpg" << ".jpg" << true;
        QTest::newRow("only removable") << ".jpg" << ".jpg" << false;
        QTest::newRow("several removable") << "a-b_c" << "-|_" << true;
    }
    void plainNames()
    {
        QFETCH(QString, text);
        QFETCH(QString, removable);
        QFETCH(bool, valid);
        QCOMPARE(IsValidPlainName(text, removable), valid);
    }

    void fileBaseName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        // Takes the part after the last slash or backslash, trims surrounding blanks and drops
        // only the last extension, so "a.b.jpg" becomes "a.b" and "README" stays whole.
        QTest::newRow("unix") << "/srv/img/26000123AP001.jpg" << "26000123AP001";
        QTest::newRow("windows") << "C:\\img\\a.b.jpg" << "a.b";
        QTest::newRow("no folder") << "  laudo.pdf " << "laudo";
        QTest::newRow("no dot") << "/srv/x/README" << "README";
    }
    void fileBaseName()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(FileBaseName(path), expected);
    }

    void pathExists()
    {
        // A folder counts with or without a trailing separator; a missing subfolder, an empty
        // string and a lone backslash do not exist.
        QTemporaryDir dir;
        const QString folder = dir.path() + QLatin1Char('/');
        QVERIFY(PathExists(folder));
        QVERIFY(PathExists(dir.path()));
        QVERIFY(!PathExists(folder + QStringLiteral("nada/")));
        QVERIFY(!PathExists(QString()));
        QVERIFY(!PathExists(QStringLiteral("\\")));
        // A drive letter stands for this machine's root, with or without a separator.
        QVERIFY(PathExists(QStringLiteral("C:")));
        QVERIFY(PathExists(QStringLiteral("c:\\")));
        // A share root that is not mounted here does not exist.
        QVERIFY(!PathExists(QStringLiteral("\\\\servidor\\laudos\\")));
    }

    void freeDiskSpace()
    {
        QTemporaryDir dir;
        QVERIFY(FreeDiskSpace(dir.path()) > 0);
        // A file path below the folder that does not exist yet still reports the folder's free
        // space.
        QVERIFY(FreeDiskSpace(dir.path() + QStringLiteral("/a/b/c.jpg")) > 0);
        QVERIFY(FreeDiskSpace(QStringLiteral("C:")) > 0);
        // -1 marks a location with no space to report, here an unmounted share.
        QCOMPARE(FreeDiskSpace(QStringLiteral("\\\\servidor\\laudos")), qint64(-1));
    }

    void deleteAndCopyReport()
    {
        // The scripted service records each message instead of showing it, so the empty list
        // checked below shows that the success paths raise nothing.
        ScriptedMessageService script;
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("a.jpg"));
        const QString b = dir.filePath(QStringLiteral("b.jpg"));
        QVERIFY(DeleteFileReporting(a)); // missing file: nothing to do
        QFile f(a);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("jpeg");
        f.close();
        QVERIFY(CopyFileReporting(a, b));
        QVERIFY(CopyFileReporting(a, b)); // replaces
        QVERIFY(QFile::exists(b));
        QVERIFY(DeleteFileReporting(b));
        QVERIFY(!QFile::exists(b));
        QVERIFY(script.shown().isEmpty());

        // Copy into a folder that does not exist: the standard message, false.
        const QString bad = dir.filePath(QStringLiteral("nao/existe/c.jpg"));
        QVERIFY(!CopyFileReporting(a, bad));
        QCOMPARE(script.shown().size(), 1);
        // The message names both paths in quotes and ends its fixed text with two newlines before
        // the system's error text.
        QVERIFY(script.lastText().startsWith(QStringLiteral("Ao copiar o arquivo '") + a + QStringLiteral("', para '") + bad
                                             + QStringLiteral("', ocorreu o seguinte erro:\n\n")));
        QCOMPARE(script.shown().last().title, QStringLiteral("Atenção!"));
    }

    void deleteFailureReported()
    {
        if (geteuid() == 0)
            QSKIP("root may delete from a read-only folder");
        ScriptedMessageService script;
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("a.jpg"));
        QFile f(a);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // Removing the write bit from the folder makes the file inside it impossible to unlink.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        QVERIFY(!DeleteFileReporting(a));
        // Write access comes back before the check so QTemporaryDir can remove the folder when it
        // is destroyed.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(script.lastText().startsWith(QStringLiteral("Ao remover o arquivo '") + a + QStringLiteral("', ocorreu o seguinte erro:\n\n")));
    }

    void imageTag_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        // The tag is built from a path, id 12, overlay false, video true, an empty crop and an
        // original path.
        const QString full = BuildImageTag(QStringLiteral("/img/x.jpg"), 12, false, true, QString(), QStringLiteral("/orig/x.jpg"));
        QTest::newRow("full path") << full << "PATH" << "/img/x.jpg";
        QTest::newRow("full id") << full << "id" << "12";
        QTest::newRow("full overlay") << full << "APLIQUE" << "False";
        QTest::newRow("full video") << full << "VIDEO" << "True";
        // An empty crop is written as four zeros, and each crop part, such as CORTEW, reads as
        // "0".
        QTest::newRow("full crop") << full << "CORTE" << "0|0|0|0";
        QTest::newRow("full crop width") << full << "CORTEW" << "0";
        QTest::newRow("full original") << full << "PATH_ORIGINAL" << "/orig/x.jpg";
        // CORTET reads the second of the crop parts, so "10|20|30|40" gives 20; a crop with only
        // two parts gives an empty CORTEL.
        QTest::newRow("crop parts") << "p,1,False,False,10|20|30|40,o" << "CORTET" << "20";
        QTest::newRow("bad crop") << "p,1,False,False,10|20,o" << "CORTEL" << "";
        // A tag holding only a path falls back to defaults: empty id and original, False for
        // video, "0" for crop values.
        QTest::newRow("only path id") << "/img/x.jpg" << "ID" << "";
        QTest::newRow("only path video") << "/img/x.jpg" << "VIDEO" << "False";
        QTest::newRow("only path crop") << "/img/x.jpg" << "CORTE" << "0";
        QTest::newRow("only path cropH") << "/img/x.jpg" << "CORTEH" << "0";
        QTest::newRow("only path original") << "/img/x.jpg" << "PATH_ORIGINAL" << "";
        // "Falso" and "FALSE" both read as False, while other text such as "sim" reads as True.
        QTest::newRow("falso") << "p,1,Falso,FALSE" << "APLIQUE" << "False";
        QTest::newRow("other text true") << "p,1,sim" << "APLIQUE" << "True";
        QTest::newRow("empty tag") << "" << "PATH" << "";
        // A field name the parser does not know gives an empty result, and so does an empty tag.
        QTest::newRow("unknown field") << full << "NOME" << "";
    }
    void imageTag()
    {
        QFETCH(QString, tag);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        QCOMPARE(ImageTagField(tag, field), expected);
    }

    void imageTagOnControl()
    {
        QObject label;
        // This overload writes the tag into the object's "tag" property; booleans become
        // True/False, and an empty original leaves a trailing comma.
        BuildImageTag(&label, QStringLiteral("a.jpg"), 3, true, false, QStringLiteral("1|2|3|4"), QString());
        QCOMPARE(label.property("tag").toString(), QStringLiteral("a.jpg,3,True,False,1|2|3|4,"));
    }

    void wrappedLine()
    {
        QFont font(QStringLiteral("Liberation Sans"), 10);
        const QFontMetrics fm(font);
        // The width is exactly that of "abc def" in these metrics, so the first line breaks after
        // "def" whatever font is substituted.
        const int width = fm.horizontalAdvance(QStringLiteral("abc def"));
        const QString text = QStringLiteral("abc def ghi\r\njkl");
        // Line numbers start at 1; a CRLF forces a break before "jkl", and asking past the last
        // line gives an empty string.
        QCOMPARE(WrappedLine(fm, text, width, 1), QStringLiteral("abc def"));
        QCOMPARE(WrappedLine(fm, text, width, 2), QStringLiteral("ghi"));
        QCOMPARE(WrappedLine(fm, text, width, 3), QStringLiteral("jkl"));
        QCOMPARE(WrappedLine(fm, text, width, 4), QString());
        QCOMPARE(WrappedLine(fm, QString(), width, 1), QString());
        // Text starting with a NUL character yields nothing.
        QCOMPARE(WrappedLine(fm, QString(QChar(0)) + QStringLiteral("abc"), width, 1), QString());
    }

    void languageKeywords_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("portuguese");
        QTest::addColumn<QString>("other");
        // With language 0 both functions return the word unchanged.
        QTest::newRow("pt unchanged") << 0 << "Exam" << "Exam" << "Exam";
        // Other languages are matched to Portuguese regardless of case ("exam" gives "EXAME"), and
        // an unknown word gives an empty string.
        QTest::newRow("en exam") << 1 << "exam" << "EXAME" << "";
        QTest::newRow("es examen") << 2 << "EXAMEN" << "EXAME" << "";
        QTest::newRow("en print") << 1 << "PRINT" << "IMPRESSAO" << "";
        QTest::newRow("en pathology") << 1 << "ANATOMIC PATHOLOGY" << "ANÁTOMO PATOLÓGICO" << "";
        QTest::newRow("es citologico") << 2 << "CITOLÓGICO" << "CITOPATOLÓGICO" << "";
        QTest::newRow("en unknown") << 1 << "FOO" << "" << "";
        // The reverse map goes from Portuguese to the current language and returns empty for words
        // outside it.
        QTest::newRow("en to other exame") << 1 << "EXAME" << "" << "EXAM";
        QTest::newRow("es to other padrao") << 2 << "EXAME PADRAO" << "" << "EXAMEN PADRON";
        QTest::newRow("en to other impressao") << 1 << "IMPRESSAO" << "" << "PRINT";
        QTest::newRow("es criterio") << 2 << "EXAMECRITERIO" << "" << "EXAMENCRITERIO";
    }
    void languageKeywords()
    {
        QFETCH(int, language);
        QFETCH(QString, word);
        QFETCH(QString, portuguese);
        QFETCH(QString, other);
        Session::current().languageIndex = language;
        QCOMPARE(Retorna_em_Português(word), portuguese);
        QCOMPARE(Retorna_em_Outra_Língua(word), other);
    }

    // Every keyword the other-language map gives comes back to Portuguese.
    void keywordsRoundTrip()
    {
        // Each key is translated into languages 1 and 2 and back, and each round trip must return
        // the key unchanged; cleanup then restores language 0.
        const QStringList keys{QStringLiteral("EXAME"), QStringLiteral("IMPRESSAO"), QStringLiteral("DIRETORIOS"),
                               QStringLiteral("INTERNET"), QStringLiteral("LABORATORIO"), QStringLiteral("IMPRIMIR LAUDO"),
                               QStringLiteral("UNICO TIPO DE EXAME"), QStringLiteral("CAMPOS OBRIGATORIOS")};
        for (int language : {1, 2}) {
            Session::current().languageIndex = language;
            for (const QString &k : keys)
                QCOMPARE(Retorna_em_Português(Retorna_em_Outra_Língua(k)), k);
        }
    }
};

// QTEST_MAIN supplies a main that runs every private slot of TestBasVellumar.
QTEST_MAIN(TestBasVellumar)
#include "tst_basvellumar.moc"
