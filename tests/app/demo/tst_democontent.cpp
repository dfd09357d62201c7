/*
 * Checks the fixed demo data in DemoContent. It covers CPF formatting with its two check digits,
 * the permission item list, and whether exam types, stages, templates and exams agree with the
 * lookup tables they refer to. examsAreConsistent first gathers the known type and source codes,
 * then checks each exam against them and against its type's single standard stage group.
 */
#include "app/demo/DemoContent.h"

#include <QSet>
#include <QTest>

using namespace DemoContent;

class TestDemoContent : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cpf_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("expected");
        QTest::newRow("both digits computed") << QStringLiteral("111444777") << QStringLiteral("111.444.777-35");
        // For 123456789 the weighted sum 1·10+2·9+…+9·2 is 210, and 11 − 210 mod 11 is 10, which
        // this row expects written as the digit 0.
        QTest::newRow("remainder ten gives zero") << QStringLiteral("123456789") << QStringLiteral("123.456.789-09");
        QTest::newRow("zeros") << QStringLiteral("000000001") << QStringLiteral("000.000.001-91");
    }
    void cpf()
    {
        QFETCH(QString, base);
        QFETCH(QString, expected);
        QCOMPARE(DemoContent::cpf(base), expected);
    }

    void permissionItemsAreDistinct()
    {
        const QStringList &items = permissionItems();
        // Exactly 92 items, and the set built from them has the same size, so none repeats; every
        // view-only item must also be in the list.
        QCOMPARE(items.size(), 92);
        QCOMPARE(QSet<QString>(items.begin(), items.end()).size(), items.size());
        for (const QString &item : viewOnlyItems())
            QVERIFY2(items.contains(item), qPrintable(item));
        QVERIFY(items.contains(QStringLiteral("DISCO REMOVIVEL")));
        QCOMPARE(profileAreas(), (QList<int>{1, 3, 4, 5, 6, 7, 9}));
    }

    // Every exam points at content that exists, and a signed report is complete.
    void examsAreConsistent()
    {
        QSet<int> codes;
        for (const ExamType &t : examTypes()) {
            codes << t.code;
            QCOMPARE(t.sigla.size(), 2);
            int standard = 0;
            for (const StageGroup &g : t.groups)
                standard += g.standard ? 1 : 0;
            // Exactly one group per type is standard, which lets the exam loop below take the
            // first standard group without checking the result.
            QCOMPARE(standard, 1);
            // Template codes are typed into a five-character box; titles are
            // unique within their stage.
            for (const StageGroup &g : t.groups) {
                for (const Stage &st : g.stages) {
                    // The title set is rebuilt for each stage, so the same title may appear in
                    // different stages.
                    QSet<QString> titles;
                    for (const Template &tp : st.templates) {
                        QVERIFY2(!tp.code.isEmpty() && tp.code.size() <= 5, qPrintable(tp.code));
                        QVERIFY2(!titles.contains(tp.title), qPrintable(tp.title));
                        titles << tp.title;
                        QVERIFY(!tp.text.isEmpty());
                    }
                }
            }
        }
        QSet<QString> sourceCodes;
        for (const Source &s : sources())
            sourceCodes << s.code;
        // Linear search of a code table by code, shared by the three table checks below.
        auto known = [](const QList<CodeEntry> &list, const QString &code) {
            return std::any_of(list.begin(), list.end(), [&](const CodeEntry &e) { return e.code == code; });
        };
        int signedCount = 0, today = 0, earlier = 0;
        for (const Exam &e : exams()) {
            QVERIFY(codes.contains(e.type));
            QVERIFY(e.patient >= 0 && e.patient < patients().size());
            QVERIFY(e.requester >= 0 && e.requester < requesters().size());
            QVERIFY(sourceCodes.contains(e.source));
            QVERIFY(e.material.isEmpty() || materials().contains(e.material));
            // The search always finds a type here, because the exam's type was checked against
            // codes just above.
            const ExamType &type = *std::find_if(examTypes().begin(), examTypes().end(),
                                                 [&](const ExamType &t) { return t.code == e.type; });
            const QList<Stage> &stages = std::find_if(type.groups.begin(), type.groups.end(),
                                                      [](const StageGroup &g) { return g.standard; })->stages;
            // Stage texts and ready counts index only the standard group's stages.
            QVERIFY(e.stageTexts.size() <= stages.size());
            QVERIFY(e.readyStages <= stages.size());
            // The performed-procedures stage (kind 8) keeps rows, not text.
            for (int i = 0; i < e.readyStages; ++i)
                QVERIFY2(stages.at(i).kind == 8 || !e.stageTexts.value(i).isEmpty(), "a ready stage has its text");
            if (e.signedReport) {
                ++signedCount;
                // A signed report needs every stage of the standard group ready.
                QCOMPARE(e.readyStages, stages.size());
            }
            // Printing implies signing; an unsigned exam must not be marked printed.
            QVERIFY(!e.printed || e.signedReport);
            (e.daysAgo == 0 ? today : earlier)++;
            for (const Code &c : e.codes) {
                // Table 0 selects the morphology list, 1 the topography list, and any other value
                // ICD-10.
                QVERIFY(known(c.table == 0 ? icdMorphology() : c.table == 1 ? icdTopography() : icd10(), c.code));
                QVERIFY(c.organ.isEmpty()
                        || std::any_of(organs().begin(), organs().end(), [&](const Organ &o) { return o.name == c.organ; }));
            }
        }
        // At least two exams are signed but not all, and at least two fall on today and two on
        // earlier days, so both states of each are present.
        QVERIFY(signedCount >= 2);
        QVERIFY(signedCount < exams().size());
        QVERIFY(today >= 2);
        QVERIFY(earlier >= 2);
        // Cervical exams take the system with id 6 on a fresh database.
        QCOMPARE(systems().indexOf(QStringLiteral("Genital feminino")), 5);
    }
};

QTEST_GUILESS_MAIN(TestDemoContent)
#include "tst_democontent.moc"
