#pragma once

#include "SchemaDatabase.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <QVariantList>

// A shared database with the schema, held by ConnectionHolder and named by
// the data environment, with a clinic, a physician with a profile in the
// session (every permission but "AlterarLaudoAposAssinado"), and an exam type
// (code 10) whose default stage group the test builds. The per-user settings
// live in a temporary folder.
class ReportFixture : public SchemaDatabase
{
public:
    explicit ReportFixture(const QString &engine);
    ~ReportFixture() override;

    struct StageDef
    {
        QString name;
        int kind = 1;
    };
    // The default stage group of the exam type with these stages in order;
    // the configuration ids. Configured before the exams that use them.
    QList<int> addStageGroup(const QList<StageDef> &stages, bool obeyOrder = false);
    // An exam of the type with its stages from the default group; the stage
    // ids in position order.
    QList<int> addExam(const QString &number, bool isSigned = false, const QVariant &date = QDate(2024, 3, 15),
                       const QString &healthPlan = {});
    // A template of a configured stage whose text is one paragraph per line.
    int addTemplate(int configurationId, const QString &title, int kind = 0, const QString &code = {},
                    const QStringList &lines = {}, const QStringList &auxiliary = {});
    // Stage rows written directly (text, print and ready flags).
    bool setStage(int stageId, const QString &column, const QVariant &value);

    // The profile's value for a permission item; the item is created when missing.
    bool setPermission(const QString &item, int value);
    bool setStageAccess(int configurationId, int level);
    bool allowArea(int area, bool allowed = true);

    int clinicId = 0;
    int userId = 0;
    int profileId = 0;
    int examType = 10;
    int groupId = 0;

private:
    QTemporaryDir m_settings;
};

#define VL_REPORT_FIXTURE(var, engine) VL_SCHEMA_FIXTURE(ReportFixture, var, engine)
